// The records the engine shares with the application by pointer. Their byte layouts are part of
// the contract between the two (and Settings/History are stored byte for byte), so every offset
// and size is pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mervane/Handles.h"

extern "C" {

// Booleans are 32-bit words: 0 is off, anything else on. The engine writes 1, the application -1.
typedef int32_t BOOL32;

struct FrameRatePair {
    int32_t numerator;
    int32_t denominator;
};

// Output frame rates by index; index 0 means "automatic" and is only meaningful in Settings.
inline constexpr FrameRatePair g_FrameRates[5] = {{0, 0}, {10, 1}, {25, 2}, {20, 1}, {25, 1}};
inline constexpr int kFrameRateCount = 5;

inline constexpr int kPathUnits = 260;
inline constexpr int kTitleUnits = 256;
inline constexpr int kLinkUnits = 1024;

// ---- Settings::m_Resolution and TaskInfo::m_Resolution ----
// 0 derives the output size from the movie's; every other value uses m_Width x m_Height.
inline constexpr int32_t kResolutionOriginal = 0;
inline constexpr int32_t kResolutionFirstPreset = 1;  // 1..8: the application's fixed sizes
inline constexpr int32_t kResolutionLastPreset = 8;
inline constexpr int32_t kResolutionCustom = 9;

// ---- Settings and TaskInfo m_WatermarkHAlign / m_WatermarkVAlign ----
// Any other value places nothing automatically (0: the user placed it).
inline constexpr int32_t kAlignNone = 0;
inline constexpr int32_t kAlignNear = 1;  // left, or top
inline constexpr int32_t kAlignCentre = 2;
inline constexpr int32_t kAlignFar = 4;  // right, or bottom

struct Settings {
    BOOL32 m_bWebM;
    BOOL32 m_bMP4;
    BOOL32 m_bOgg;
    int32_t m_Resolution;  // 0 = from the movie, 1..8 presets, 9 custom
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_FrameRate;  // index into g_FrameRates, 0 = automatic
    char16_t m_OutputFolder[kPathUnits];
    BOOL32 m_bAutoplay;
    BOOL32 m_bControls;
    BOOL32 m_bLoop;
    char16_t m_WatermarkFile[kPathUnits];
    int32_t m_WatermarkImageWidth;
    int32_t m_WatermarkImageHeight;
    int32_t m_WatermarkHAlign;        // 1 left, 2 centre, 4 right
    int32_t m_WatermarkVAlign;        // 1 top, 2 centre, 4 bottom
    int32_t m_WatermarkTransparency;  // 0..200
    char16_t m_AdImageFile[kPathUnits];
    int32_t m_AdImageWidth;
    int32_t m_AdImageHeight;
    char16_t m_AdLink[kLinkUnits];
    int32_t m_DefaultTemplate;
    int32_t m_ProcessorCount;
    BOOL32 m_bNoUpdateCheck;
    BOOL32 m_bSkipHint;
};

// The engine's player threads read the task while a player runs. A caller that changes an int32
// field then writes it as an interlocked word (std::atomic_ref<int32_t>); it changes a text field
// only while no player runs, or right before sending the command that names it
// (WatermarkChanged).
struct TaskInfo {
    char16_t m_FlashFile[kPathUnits];
    char16_t m_Title[kTitleUnits];
    int32_t m_SrcWidth;
    int32_t m_SrcHeight;
    int32_t m_SrcFrameRate;
    int32_t m_TotalFrames;
    int32_t m_BkColor;  // 0x00RRGGBB
    BOOL32 m_bWebM;
    BOOL32 m_bMP4;
    BOOL32 m_bOgg;
    int32_t m_Resolution;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_FrameRate;  // 1..4 into g_FrameRates
    int32_t m_TrimLeft;
    int32_t m_TrimTop;
    int32_t m_TrimWidth;
    int32_t m_TrimHeight;
    int32_t m_ClipStart;
    int32_t m_ClipEnd;
    BOOL32 m_bAutoplay;
    BOOL32 m_bControls;
    BOOL32 m_bLoop;
    int32_t m_Brightness;  // -100..100
    int32_t m_Contrast;    // -50..50
    int32_t m_Hue;
    int32_t m_Saturation;
    int32_t m_Lightness;
    float m_BlurRadius;
    BOOL32 m_bBlurExpandEdge;
    float m_SharpenRadius;
    float m_SharpenAmount;
    int32_t m_TintHue;
    int32_t m_TintAmount;
    int32_t m_Highlight;
    int32_t m_Midtone;
    int32_t m_Shadow;
    int32_t m_CyanRed;
    int32_t m_MagentaGreen;
    int32_t m_YellowBlue;
    int32_t m_Exposure;
    int32_t m_Density;
    int32_t m_WhiteSaturation;
    int32_t m_BlackSaturation;
    char16_t m_WatermarkFile[kPathUnits];
    int32_t m_WatermarkImageWidth;
    int32_t m_WatermarkImageHeight;
    int32_t m_WatermarkLeft;
    int32_t m_WatermarkTop;
    int32_t m_WatermarkWidth;
    int32_t m_WatermarkHeight;
    int32_t m_WatermarkTransparency;
    int32_t m_WatermarkHAlign;  // 0 free, 1 left, 2 centre, 4 right
    int32_t m_WatermarkVAlign;  // 0 free, 1 top, 2 centre, 4 bottom
    char16_t m_AdImageFile[kPathUnits];
    int32_t m_AdImageWidth;
    int32_t m_AdImageHeight;
    int32_t m_AdWidth;
    int32_t m_AdHeight;
    char16_t m_AdLink[kLinkUnits];
    int32_t m_Template;
};

struct swfinfo {
    int32_t Version;
    int32_t FileLength;
    int32_t FrameWidth;
    int32_t FrameHeight;
    int32_t FrameRate;
    int32_t FrameRateRemainder;  // 1/256 units
    int32_t FrameCount;
    int32_t BkColor;  // 0x00RRGGBB, 0 when the movie sets none
};

struct HistoryEntry {
    char16_t m_Title[kTitleUnits];
    char16_t m_FlashFile[kPathUnits];  // empty = unused entry
};

inline constexpr int kHistoryEntries = 10;

inline constexpr int kTemplateNameUnits = 128;

// One entry of the page template catalogue.
struct TemplateInfo {
    char16_t m_Name[kTemplateNameUnits];  // folder name below Templates/, at most 127 units
    BOOL32 m_bHasAd;                      // the folder had an ad/ subfolder at start-up
    char16_t m_Preview[kPathUnits];       // <app folder>/Templates/Resource/<name>.png
};

}  // extern "C"

inline constexpr int kSettingsSize = 3692;
inline constexpr int kTaskInfoSize = 4344;
inline constexpr int kHistorySize = kHistoryEntries * 1032;

#define MERVANE_CHECK_FIELD(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f)
static_assert(sizeof(Settings) == kSettingsSize);
MERVANE_CHECK_FIELD(Settings, m_bWebM, 0);
MERVANE_CHECK_FIELD(Settings, m_bMP4, 4);
MERVANE_CHECK_FIELD(Settings, m_bOgg, 8);
MERVANE_CHECK_FIELD(Settings, m_Resolution, 12);
MERVANE_CHECK_FIELD(Settings, m_Width, 16);
MERVANE_CHECK_FIELD(Settings, m_Height, 20);
MERVANE_CHECK_FIELD(Settings, m_FrameRate, 24);
MERVANE_CHECK_FIELD(Settings, m_OutputFolder, 28);
MERVANE_CHECK_FIELD(Settings, m_bAutoplay, 548);
MERVANE_CHECK_FIELD(Settings, m_bControls, 552);
MERVANE_CHECK_FIELD(Settings, m_bLoop, 556);
MERVANE_CHECK_FIELD(Settings, m_WatermarkFile, 560);
MERVANE_CHECK_FIELD(Settings, m_WatermarkImageWidth, 1080);
MERVANE_CHECK_FIELD(Settings, m_WatermarkImageHeight, 1084);
MERVANE_CHECK_FIELD(Settings, m_WatermarkHAlign, 1088);
MERVANE_CHECK_FIELD(Settings, m_WatermarkVAlign, 1092);
MERVANE_CHECK_FIELD(Settings, m_WatermarkTransparency, 1096);
MERVANE_CHECK_FIELD(Settings, m_AdImageFile, 1100);
MERVANE_CHECK_FIELD(Settings, m_AdImageWidth, 1620);
MERVANE_CHECK_FIELD(Settings, m_AdImageHeight, 1624);
MERVANE_CHECK_FIELD(Settings, m_AdLink, 1628);
MERVANE_CHECK_FIELD(Settings, m_DefaultTemplate, 3676);
MERVANE_CHECK_FIELD(Settings, m_ProcessorCount, 3680);
MERVANE_CHECK_FIELD(Settings, m_bNoUpdateCheck, 3684);
MERVANE_CHECK_FIELD(Settings, m_bSkipHint, 3688);

static_assert(sizeof(TaskInfo) == kTaskInfoSize);
MERVANE_CHECK_FIELD(TaskInfo, m_FlashFile, 0);
MERVANE_CHECK_FIELD(TaskInfo, m_Title, 520);
MERVANE_CHECK_FIELD(TaskInfo, m_SrcWidth, 1032);
MERVANE_CHECK_FIELD(TaskInfo, m_SrcHeight, 1036);
MERVANE_CHECK_FIELD(TaskInfo, m_SrcFrameRate, 1040);
MERVANE_CHECK_FIELD(TaskInfo, m_TotalFrames, 1044);
MERVANE_CHECK_FIELD(TaskInfo, m_BkColor, 1048);
MERVANE_CHECK_FIELD(TaskInfo, m_bWebM, 1052);
MERVANE_CHECK_FIELD(TaskInfo, m_bMP4, 1056);
MERVANE_CHECK_FIELD(TaskInfo, m_bOgg, 1060);
MERVANE_CHECK_FIELD(TaskInfo, m_Resolution, 1064);
MERVANE_CHECK_FIELD(TaskInfo, m_Width, 1068);
MERVANE_CHECK_FIELD(TaskInfo, m_Height, 1072);
MERVANE_CHECK_FIELD(TaskInfo, m_FrameRate, 1076);
MERVANE_CHECK_FIELD(TaskInfo, m_TrimLeft, 1080);
MERVANE_CHECK_FIELD(TaskInfo, m_TrimTop, 1084);
MERVANE_CHECK_FIELD(TaskInfo, m_TrimWidth, 1088);
MERVANE_CHECK_FIELD(TaskInfo, m_TrimHeight, 1092);
MERVANE_CHECK_FIELD(TaskInfo, m_ClipStart, 1096);
MERVANE_CHECK_FIELD(TaskInfo, m_ClipEnd, 1100);
MERVANE_CHECK_FIELD(TaskInfo, m_bAutoplay, 1104);
MERVANE_CHECK_FIELD(TaskInfo, m_bControls, 1108);
MERVANE_CHECK_FIELD(TaskInfo, m_bLoop, 1112);
MERVANE_CHECK_FIELD(TaskInfo, m_Brightness, 1116);
MERVANE_CHECK_FIELD(TaskInfo, m_Contrast, 1120);
MERVANE_CHECK_FIELD(TaskInfo, m_Hue, 1124);
MERVANE_CHECK_FIELD(TaskInfo, m_Saturation, 1128);
MERVANE_CHECK_FIELD(TaskInfo, m_Lightness, 1132);
MERVANE_CHECK_FIELD(TaskInfo, m_BlurRadius, 1136);
MERVANE_CHECK_FIELD(TaskInfo, m_bBlurExpandEdge, 1140);
MERVANE_CHECK_FIELD(TaskInfo, m_SharpenRadius, 1144);
MERVANE_CHECK_FIELD(TaskInfo, m_SharpenAmount, 1148);
MERVANE_CHECK_FIELD(TaskInfo, m_TintHue, 1152);
MERVANE_CHECK_FIELD(TaskInfo, m_TintAmount, 1156);
MERVANE_CHECK_FIELD(TaskInfo, m_Highlight, 1160);
MERVANE_CHECK_FIELD(TaskInfo, m_Midtone, 1164);
MERVANE_CHECK_FIELD(TaskInfo, m_Shadow, 1168);
MERVANE_CHECK_FIELD(TaskInfo, m_CyanRed, 1172);
MERVANE_CHECK_FIELD(TaskInfo, m_MagentaGreen, 1176);
MERVANE_CHECK_FIELD(TaskInfo, m_YellowBlue, 1180);
MERVANE_CHECK_FIELD(TaskInfo, m_Exposure, 1184);
MERVANE_CHECK_FIELD(TaskInfo, m_Density, 1188);
MERVANE_CHECK_FIELD(TaskInfo, m_WhiteSaturation, 1192);
MERVANE_CHECK_FIELD(TaskInfo, m_BlackSaturation, 1196);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkFile, 1200);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkImageWidth, 1720);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkImageHeight, 1724);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkLeft, 1728);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkTop, 1732);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkWidth, 1736);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkHeight, 1740);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkTransparency, 1744);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkHAlign, 1748);
MERVANE_CHECK_FIELD(TaskInfo, m_WatermarkVAlign, 1752);
MERVANE_CHECK_FIELD(TaskInfo, m_AdImageFile, 1756);
MERVANE_CHECK_FIELD(TaskInfo, m_AdImageWidth, 2276);
MERVANE_CHECK_FIELD(TaskInfo, m_AdImageHeight, 2280);
MERVANE_CHECK_FIELD(TaskInfo, m_AdWidth, 2284);
MERVANE_CHECK_FIELD(TaskInfo, m_AdHeight, 2288);
MERVANE_CHECK_FIELD(TaskInfo, m_AdLink, 2292);
MERVANE_CHECK_FIELD(TaskInfo, m_Template, 4340);

static_assert(sizeof(swfinfo) == 32);
MERVANE_CHECK_FIELD(swfinfo, Version, 0);
MERVANE_CHECK_FIELD(swfinfo, FileLength, 4);
MERVANE_CHECK_FIELD(swfinfo, FrameWidth, 8);
MERVANE_CHECK_FIELD(swfinfo, FrameHeight, 12);
MERVANE_CHECK_FIELD(swfinfo, FrameRate, 16);
MERVANE_CHECK_FIELD(swfinfo, FrameRateRemainder, 20);
MERVANE_CHECK_FIELD(swfinfo, FrameCount, 24);
MERVANE_CHECK_FIELD(swfinfo, BkColor, 28);

static_assert(sizeof(TemplateInfo) == 780);
MERVANE_CHECK_FIELD(TemplateInfo, m_Name, 0);
MERVANE_CHECK_FIELD(TemplateInfo, m_bHasAd, 256);
MERVANE_CHECK_FIELD(TemplateInfo, m_Preview, 260);

static_assert(sizeof(HistoryEntry) == 1032);
MERVANE_CHECK_FIELD(HistoryEntry, m_Title, 0);
MERVANE_CHECK_FIELD(HistoryEntry, m_FlashFile, 512);
#undef MERVANE_CHECK_FIELD
