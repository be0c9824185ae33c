#include "engine/player/PreviewCallbacks.h"

#include <sys/mman.h>

#include <atomic>
#include <string>

#include "engine/capture/FrameOps.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "engine/imaging/Watermark.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PlayerMessages.h"

namespace mervane {
namespace {

// Owned by the player thread from OnThreadStart to OnThreadEnd.
struct PreviewFrame {
    void* mapping = MAP_FAILED;
    size_t mappingSize = 0;
    uint8_t* pixels = nullptr;
    flash::DeviceContext dc;
    bool tableInUse = false;
    EffectTable table{};
    Picture watermark;
};

PreviewFrame g_Preview;
std::atomic<const uint8_t*> g_PreviewPixels{nullptr};

template <size_t N>
std::string Utf8Of(const char16_t (&text)[N]) {
    return ToUtf8(View(text));
}

void PrepareWatermarkPicture() {
    g_Preview.watermark = {};
    if (g_TaskInfo.m_WatermarkFile[0] == 0) return;
    g_Preview.watermark =
        PrepareWatermark(Utf8Of(g_TaskInfo.m_WatermarkFile), g_TaskInfo.m_WatermarkWidth,
                         g_TaskInfo.m_WatermarkHeight, g_TaskInfo.m_WatermarkTransparency);
}

void ChooseEffectTable() {
    g_Preview.tableInUse = g_TaskInfo.m_Brightness != 0 || g_TaskInfo.m_Contrast != 0;
    if (g_Preview.tableInUse) {
        g_Preview.table = BuildEffectTable(g_TaskInfo.m_Brightness, g_TaskInfo.m_Contrast);
    }
}

int OnThreadStart() {
    const int32_t width = g_Player.playerWidth;
    const int32_t height = g_Player.playerHeight;
    if (width > 0 && height > 0) {
        // One row and one column to spare, zero-filled.
        g_Preview.mappingSize = size_t(width + 1) * size_t(height + 1) * 4;
        g_Preview.mapping = ::mmap(nullptr, g_Preview.mappingSize, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (g_Preview.mapping != MAP_FAILED) {
            g_Preview.pixels = static_cast<uint8_t*>(g_Preview.mapping);
            g_Preview.dc = {g_Preview.pixels, width, height, width * 4};
            g_PreviewPixels.store(g_Preview.pixels);
        }
    }
    ChooseEffectTable();
    PrepareWatermarkPicture();
    return 0;
}

int OnCommand(UINT message) {
    switch (message) {
        case WM_PLAYER_GRAB:
            if (g_Preview.pixels) {
                SaveGrabImage(g_Preview.pixels, g_Preview.dc.width, g_Preview.dc.height,
                              g_Preview.dc.stride, Utf8Of(g_GrabImagePath));
            }
            break;
        case WM_PLAYER_WATERMARK_CHANGED:
            PrepareWatermarkPicture();
            break;
        case WM_PLAYER_EFFECTS_CHANGED:
            ChooseEffectTable();
            break;
        default:
            break;
    }
    return 0;
}

int GetDrawDC(flash::HDC* dc) {
    // Without frame memory the control gets a context it refuses to draw into.
    *dc = &g_Preview.dc;
    return 0;
}

int OnFrameDrawn(BOOL32) {
    uint8_t* pixels = g_Preview.pixels;
    if (!pixels) return 0;
    const int32_t width = g_Preview.dc.width;
    const int32_t height = g_Preview.dc.height;
    if (g_Preview.tableInUse) ApplyEffectTable(g_Preview.table, pixels, size_t(width) * height);
    if (!g_Preview.watermark.Empty()) {
        DrawWatermark(pixels, width, height, width * 4, g_Preview.watermark,
                      g_TaskInfo.m_WatermarkLeft, g_TaskInfo.m_WatermarkTop);
    }
    const int32_t left = g_TaskInfo.m_TrimLeft;
    const int32_t top = g_TaskInfo.m_TrimTop;
    const int32_t right = left + g_TaskInfo.m_TrimWidth;
    const int32_t bottom = top + g_TaskInfo.m_TrimHeight;
    if (left != 0 || top != 0 || g_TaskInfo.m_TrimWidth != g_TaskInfo.m_SrcWidth ||
        g_TaskInfo.m_TrimHeight != g_TaskInfo.m_SrcHeight) {
        TrimShading(pixels, width, height, left, top, right, bottom);
    }
    switch (std::atomic_ref<int32_t>(g_Player.mouseMode).load()) {
        case kMouseModeTrim:
            DashedFrame(pixels, width, height, width * 4, left, top, right, bottom);
            break;
        case kMouseModeWatermark:
            DashedFrame(pixels, width, height, width * 4, g_TaskInfo.m_WatermarkLeft,
                        g_TaskInfo.m_WatermarkTop,
                        g_TaskInfo.m_WatermarkLeft + g_TaskInfo.m_WatermarkWidth,
                        g_TaskInfo.m_WatermarkTop + g_TaskInfo.m_WatermarkHeight);
            break;
        default:
            break;
    }
    PostMessage(std::atomic_ref<HWND>(g_Player.rendererWindow).load(), WM_RENDERER_FRAME,
                reinterpret_cast<WPARAM>(pixels), 0);
    return 0;
}

int OnFrameUnchanged() {
    return 0;
}

int OnAudio(const uint8_t*, UINT) {
    return 0;
}

int OnThreadEnd() {
    g_Preview.tableInUse = false;
    g_Preview.watermark = {};
    g_PreviewPixels.store(nullptr);
    if (g_Preview.mapping != MAP_FAILED) ::munmap(g_Preview.mapping, g_Preview.mappingSize);
    g_Preview.mapping = MAP_FAILED;
    g_Preview.mappingSize = 0;
    g_Preview.pixels = nullptr;
    g_Preview.dc = {};
    return 0;
}

}  // namespace

void InstallPreviewCallbacks() {
    g_PlayerCallbacks = {OnThreadStart,    OnCommand, GetDrawDC,  OnFrameDrawn,
                         OnFrameUnchanged, OnAudio,   OnThreadEnd};
}

const uint8_t* PreviewFramePixels() {
    return g_PreviewPixels.load();
}

}  // namespace mervane
