// Building a new task from the user's settings and a movie header.
#include <cstdint>
#include <cstring>

#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "mervane/Messages.h"
#include "engine/player/Editors.h"
#include "engine/player/Player.h"

namespace mervane {
namespace {

int32_t RoundDown16(int64_t value) { return static_cast<int32_t>(value & ~int64_t{15}); }

// 32-bit product with wrap-around, as the advertisement fit computes it.
int32_t Multiply32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t Divide(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (a == INT32_MIN && b == -1) return a;
    return a / b;
}

void ChooseOutputSize(TaskInfo& task) {
    // Width and height were copied from the settings.
    if (task.m_Resolution != kResolutionOriginal) return;
    const int64_t w = task.m_SrcWidth;
    const int64_t h = task.m_SrcHeight;
    if (w > 1920) {
        task.m_Width = 1920;
        task.m_Height = RoundDown16(h * 1920 / w + 15);
    } else if (h > 1088) {
        task.m_Height = 1088;
        task.m_Width = RoundDown16(w * 1088 / h + 15);
    } else {
        task.m_Width = RoundDown16(w + 15);
        task.m_Height = RoundDown16(h + 15);
    }
}

int32_t AlignedOffset(int32_t align, int32_t outer, int32_t inner) {
    switch (align) {
        case kAlignNear: return 0;
        case kAlignCentre: return static_cast<int32_t>((int64_t{outer} - inner) / 2);
        case kAlignFar: return static_cast<int32_t>(int64_t{outer} - inner);
        default: return 0;
    }
}

void FitAdvertisement(TaskInfo& task) {
    const int32_t aw = task.m_AdImageWidth;
    const int32_t ah = task.m_AdImageHeight;
    const int32_t W = task.m_Width;
    const int32_t H = task.m_Height;
    if (aw <= W && ah <= H) {
        task.m_AdWidth = aw;
        task.m_AdHeight = ah;
    } else if (Multiply32(aw, H) > Multiply32(ah, W)) {
        task.m_AdWidth = W;
        task.m_AdHeight = Divide(Multiply32(ah, W), aw);
    } else {
        task.m_AdWidth = Divide(Multiply32(aw, H), ah);
        task.m_AdHeight = H;
    }
}

// The slowest table rate that is not slower than the movie; 25 fps for faster movies.
int32_t ChooseFrameRate(int32_t settingsRate, int32_t movieRate) {
    if (settingsRate != 0) return settingsRate;
    const uint64_t r = static_cast<uint32_t>(movieRate);
    for (int i = 1; i < kFrameRateCount; ++i) {
        if (static_cast<uint64_t>(g_FrameRates[i].denominator) * r <=
            static_cast<uint64_t>(g_FrameRates[i].numerator)) {
            return i;
        }
    }
    return kFrameRateCount - 1;
}

}  // namespace

std::u16string TitleFromPath(std::u16string_view path) {
    path = path.substr(0, kPathUnits - 1);
    if (size_t slash = path.find_last_of(u'/'); slash != std::u16string_view::npos)
        path.remove_prefix(slash + 1);
    if (size_t dot = path.rfind(u'.'); dot != std::u16string_view::npos) path = path.substr(0, dot);
    return std::u16string(path);
}

void FillTask(TaskInfo& task, const Settings& settings, std::u16string_view path,
              const swfinfo& info) {
    std::memset(&task, 0, sizeof(task));
    CopyBounded(task.m_FlashFile, path);
    CopyBounded(task.m_Title, TitleFromPath(path));

    task.m_bWebM = settings.m_bWebM;
    task.m_bMP4 = settings.m_bMP4;
    task.m_bOgg = settings.m_bOgg;
    task.m_SrcWidth = info.FrameWidth;
    task.m_SrcHeight = info.FrameHeight;
    task.m_SrcFrameRate = info.FrameRate;
    task.m_TotalFrames = info.FrameCount;
    task.m_BkColor = info.BkColor;
    task.m_Resolution = settings.m_Resolution;
    task.m_Width = settings.m_Width;
    task.m_Height = settings.m_Height;
    ChooseOutputSize(task);

    task.m_TrimWidth = task.m_SrcWidth;
    task.m_TrimHeight = task.m_SrcHeight;
    task.m_bAutoplay = settings.m_bAutoplay;
    task.m_bControls = settings.m_bControls;
    task.m_bLoop = settings.m_bLoop;

    CopyBounded(task.m_WatermarkFile, View(settings.m_WatermarkFile));
    task.m_WatermarkTransparency = settings.m_WatermarkTransparency;
    task.m_WatermarkImageWidth = task.m_WatermarkWidth = settings.m_WatermarkImageWidth;
    task.m_WatermarkImageHeight = task.m_WatermarkHeight = settings.m_WatermarkImageHeight;
    task.m_WatermarkLeft =
        AlignedOffset(settings.m_WatermarkHAlign, task.m_Width, task.m_WatermarkWidth);
    task.m_WatermarkTop =
        AlignedOffset(settings.m_WatermarkVAlign, task.m_Height, task.m_WatermarkHeight);

    CopyBounded(task.m_AdImageFile, View(settings.m_AdImageFile));
    task.m_AdImageWidth = settings.m_AdImageWidth;
    task.m_AdImageHeight = settings.m_AdImageHeight;
    CopyBounded(task.m_AdLink, View(settings.m_AdLink));
    FitAdvertisement(task);

    task.m_FrameRate = ChooseFrameRate(settings.m_FrameRate, task.m_SrcFrameRate);
}

extern "C" TaskInfo* CreateTask(const char16_t* path, const swfinfo* info, HWND lifecycle,
                                HWND previewHost, HWND notify) {
    static const swfinfo kEmpty = {};
    FillTask(g_TaskInfo, g_Settings, View(path), info ? *info : kEmpty);
    ResetEditors();
    StartPlayer(lifecycle, previewHost, notify);
    AddToHistory(View(g_TaskInfo.m_FlashFile), View(g_TaskInfo.m_Title));
    return &g_TaskInfo;
}

}  // namespace mervane
