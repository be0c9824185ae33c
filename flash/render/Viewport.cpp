#include "flash/render/Viewport.h"

#include <cmath>

namespace flash::render {

Viewport FitShowAll(const Rect& stage, int targetWidth, int targetHeight) {
    Viewport v;
    v.stageToDevice = Matrix::Scale(1.0 / 20, 1.0 / 20);
    v.scale = 1;
    if (targetWidth <= 0 || targetHeight <= 0) return v;
    if (stage.Empty() || stage.Width() <= 0 || stage.Height() <= 0) {
        v.stageArea = {0, 0, targetWidth, targetHeight};
        return v;
    }
    double stageWidth = stage.Width() / 20;
    double stageHeight = stage.Height() / 20;
    double scale = std::min(targetWidth / stageWidth, targetHeight / stageHeight);
    double offsetX = (targetWidth - stageWidth * scale) / 2;
    double offsetY = (targetHeight - stageHeight * scale) / 2;
    v.scale = scale;
    v.stageToDevice = Matrix::Translate(offsetX, offsetY) * Matrix::Scale(scale / 20, scale / 20) *
                      Matrix::Translate(-stage.xMin, -stage.yMin);
    Rect area{offsetX, offsetY, offsetX + stageWidth * scale, offsetY + stageHeight * scale};
    // Round to the nearest pixel edge so the borders are symmetric to within one pixel.
    v.stageArea = PixelRect{int(std::lround(area.xMin)), int(std::lround(area.yMin)),
                            int(std::lround(area.xMax)), int(std::lround(area.yMax))}
                      .Intersected({0, 0, targetWidth, targetHeight});
    return v;
}

}  // namespace flash::render
