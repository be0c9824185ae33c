// Paints: the colour source of one fill style prepared for one draw (device-space inverse
// matrices, the colour transform folded into solid colours and gradient ramps), generating
// premultiplied pixels for spans of device pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"

namespace flash::render::detail {

// Flash's 256-entry gradient colour ramp with the colour transform applied, premultiplied.
using GradientRamp = std::array<uint32_t, 256>;
void BuildGradientRamp(const Gradient& gradient, const ColorTransform& colorTransform,
                       GradientRamp& ramp);

// Ramps of recently drawn gradients, so that shapes drawn every frame build them once.
// Entries stay valid until Trim.
class GradientRampCache {
public:
    GradientRampCache();
    ~GradientRampCache();
    GradientRampCache(const GradientRampCache&) = delete;
    GradientRampCache& operator=(const GradientRampCache&) = delete;

    // The ramp of the gradient under the colour transform; fullyTransparent tells whether
    // every entry has alpha 0.
    const GradientRamp& Get(const Gradient& gradient, const ColorTransform& colorTransform,
                            bool& fullyTransparent);
    // Drops everything when the cache has grown large (between draws only).
    void Trim();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Paint {
public:
    enum class Kind : uint8_t { None, Solid, Linear, Radial, Focal, Bitmap };

    // Prepares a fill drawn with shapeToDevice. Kind None when it draws nothing (no bitmap,
    // singular matrices, fully transparent solid colour).
    void Prepare(const FillStyle& fill, const Matrix& shapeToDevice,
                 const ColorTransform& colorTransform, GradientRampCache& ramps);
    void PrepareSolid(Rgba color, const ColorTransform& colorTransform);

    // Samples bitmaps at the nearest pixel whatever the fill asks (low quality).
    void DropSmoothing() { smooth_ = false; }

    Kind GetKind() const { return kind_; }
    bool Solid() const { return kind_ == Kind::Solid; }
    uint32_t SolidColor() const { return solid_; }

    // Pixels for device pixels [x, x + len) of row y: bitmaps and solid colours sampled at pixel
    // centres, gradients at pixel corners as Flash Player samples them.
    void Generate(int x, int y, int len, uint32_t* out) const;

private:
    void GenerateGradient(int x, int y, int len, uint32_t* out) const;
    void GenerateBitmap(int x, int y, int len, uint32_t* out) const;

    Kind kind_ = Kind::None;
    uint32_t solid_ = 0;
    // Device pixels to the gradient square scaled to -1..1, or to bitmap pixels.
    Matrix inverse_;
    SpreadMode spread_ = SpreadMode::Pad;
    double focal_ = 0;
    const GradientRamp* ramp_ = nullptr;
    const Bitmap* bitmap_ = nullptr;
    bool repeat_ = false;
    bool smooth_ = false;
    ColorTransform colorTransform_;
    bool transformIdentity_ = true;
};

}  // namespace flash::render::detail
