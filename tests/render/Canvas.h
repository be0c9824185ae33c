// A BGRX test target with a software renderer, and helpers to read pixels back.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "flash/render/Renderer.h"

namespace flash::render::test {

class Canvas {
public:
    // A target of the given size; stride in bytes (0: width * 4).
    Canvas(int width, int height, ptrdiff_t stride = 0, Rgba background = {255, 255, 255, 255})
        : width_(width),
          height_(height),
          stride_(stride ? stride : ptrdiff_t(width) * 4),
          bytes_(size_t(stride_ * height) + 16, 0xCD),
          renderer_(CreateSoftwareRenderer()) {
        renderer_->BeginFrame(Target());
        renderer_->Clear(background);
    }

    RenderTarget Target() { return {bytes_.data(), width_, height_, stride_, PixelFormat::Bgrx}; }
    Renderer& R() { return *renderer_; }
    // Ends the frame (call once before reading pixels).
    void Finish() { renderer_->EndFrame(); }

    Rgba At(int x, int y) const {
        const uint8_t* p = bytes_.data() + ptrdiff_t(y) * stride_ + ptrdiff_t(x) * 4;
        return {p[2], p[1], p[0], p[3]};
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    ptrdiff_t stride_;
    std::vector<uint8_t> bytes_;
    std::unique_ptr<Renderer> renderer_;
};

// Twips per pixel at the identity view: shapes in these tests are drawn with this matrix.
inline Matrix PixelsFromTwips() {
    return Matrix::Scale(1.0 / 20, 1.0 / 20);
}

// A rectangle in pixels filled with one colour.
inline Shape Rectangle(double x0, double y0, double x1, double y1, Rgba color) {
    ShapeBuilder b;
    uint32_t fill = b.AddFill(FillStyle::Solid(color));
    b.SetFill1(fill).Rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20);
    return b.Build();
}

inline int Distance(Rgba a, Rgba b) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    int m = d(a.r, b.r);
    if (d(a.g, b.g) > m) m = d(a.g, b.g);
    if (d(a.b, b.b) > m) m = d(a.b, b.b);
    return m;
}

}  // namespace flash::render::test

namespace flash::render {
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a)
              << ")";
}
}  // namespace flash::render
