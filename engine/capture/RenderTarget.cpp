#include "engine/capture/RenderTarget.h"

#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Watermark.h"
#include "engine/platform/SharedWord.h"

namespace mervane {

AdjustmentValues ReadAdjustments(TaskInfo& task) {
    AdjustmentValues a;
    a.hue = Word(task.m_Hue).load();
    a.saturation = Word(task.m_Saturation).load();
    a.lightness = Word(task.m_Lightness).load();
    a.blurRadius = Word(task.m_BlurRadius).load();
    a.blurExpandEdge = Word(task.m_bBlurExpandEdge).load() != 0;
    a.sharpenRadius = Word(task.m_SharpenRadius).load();
    a.sharpenAmount = Word(task.m_SharpenAmount).load();
    a.tintHue = Word(task.m_TintHue).load();
    a.tintAmount = Word(task.m_TintAmount).load();
    a.highlight = Word(task.m_Highlight).load();
    a.midtone = Word(task.m_Midtone).load();
    a.shadow = Word(task.m_Shadow).load();
    a.cyanRed = Word(task.m_CyanRed).load();
    a.magentaGreen = Word(task.m_MagentaGreen).load();
    a.yellowBlue = Word(task.m_YellowBlue).load();
    a.exposure = Word(task.m_Exposure).load();
    a.density = Word(task.m_Density).load();
    a.whiteSaturation = Word(task.m_WhiteSaturation).load();
    a.blackSaturation = Word(task.m_BlackSaturation).load();
    return a;
}

OutputView ReadOutputView(TaskInfo& task) {
    const int32_t sw = Word(task.m_SrcWidth).load(), sh = Word(task.m_SrcHeight).load();
    int32_t w = Word(task.m_Width).load(), h = Word(task.m_Height).load();
    // A task without an output size yet records the movie as it is.
    if (w <= 0 || h <= 0) {
        w = sw;
        h = sh;
    }
    return ComputeOutputView(sw, sh, Word(task.m_TrimLeft).load(), Word(task.m_TrimTop).load(),
                             Word(task.m_TrimWidth).load(), Word(task.m_TrimHeight).load(), w,
                             h);
}

bool RenderTarget::Create(int32_t width, int32_t height, int32_t spare) {
    memory_.Reset();
    dc_ = {};
    if (width <= 0 || height <= 0) return false;
    memory_ = Mapping::Anonymous(size_t(width + spare) * size_t(height + spare) * 4);
    if (!memory_) return false;
    dc_ = {memory_.data(), width, height, width * 4};
    return true;
}

void RenderTarget::Release() {
    tableInUse_ = false;
    adjuster_ = {};
    watermarkSource_ = {};
    watermark_ = {};
    memory_.Reset();
    dc_ = {};
}

void RenderTarget::ChooseEffects() {
    const int32_t brightness = Word(g_TaskInfo.m_Brightness).load();
    const int32_t contrast = Word(g_TaskInfo.m_Contrast).load();
    tableInUse_ = brightness != 0 || contrast != 0;
    if (tableInUse_) table_ = BuildEffectTable(brightness, contrast);
    adjuster_.Choose(ReadAdjustments(g_TaskInfo));
}

void RenderTarget::PrepareWatermark() {
    watermarkSource_ = {};
    watermark_ = {};
    if (g_TaskInfo.m_WatermarkFile[0] == 0) return;
    std::string error;
    if (!LoadPicture(ToUtf8(View(g_TaskInfo.m_WatermarkFile)), watermarkSource_, error)) {
        watermarkSource_ = {};
    }
    watermarkTransparency_ = Word(g_TaskInfo.m_WatermarkTransparency).load();
}

void RenderTarget::DrawWatermark(uint8_t* frame, int32_t frameWidth, int32_t frameHeight,
                                 int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!frame || watermarkSource_.Empty()) return;
    if (watermark_.Empty() || watermark_.width != width || watermark_.height != height) {
        watermark_ = ScaleWatermark(watermarkSource_, width, height, watermarkTransparency_);
    }
    if (watermark_.Empty()) return;
    mervane::DrawWatermark(frame, frameWidth, frameHeight, frameWidth * 4, watermark_, left, top);
}

void RenderTarget::Adjust() {
    uint8_t* pixels = dc_.bits;
    if (!pixels) return;
    const int32_t width = dc_.width, height = dc_.height;
    if (tableInUse_) ApplyEffectTable(table_, pixels, size_t(width) * height);
    adjuster_.Apply(pixels, width, height);
}

}  // namespace mervane
