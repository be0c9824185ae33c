// flash.display.BitmapData as the media classes share it: the pixels of one BitmapData, which
// clips show (attachBitmap), shapes fill with (beginBitmapFill) and filters read (the map of a
// DisplacementMapFilter).
//
// Pixels are kept as Flash Player keeps them: 0xAARRGGBB with the colour premultiplied by the
// alpha, so a colour read back from a translucent pixel may differ from the one written (writing
// rounds to the nearest, reading rounds down). An opaque BitmapData keeps every alpha at 255.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "flash/avm1/Object.h"
#include "flash/display/ScriptBitmap.h"
#include "flash/render/Bitmap.h"

namespace flash::avm1 {

class BitmapPixels final : public display::BitmapSource {
public:
    BitmapPixels(int width, int height, bool transparent, uint32_t fill);
    BitmapPixels(const BitmapPixels& other);
    BitmapPixels& operator=(const BitmapPixels&) = delete;
    ~BitmapPixels() override;

    // The bytes of pixels every BitmapPixels of the process holds: scripts get no new BitmapData
    // past kMaxLiveBytes, so a movie making bitmaps in a loop cannot take all memory.
    static int64_t LiveBytes();
    static constexpr int64_t kMaxLiveBytes = int64_t(1) << 30;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Transparent() const { return transparent_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Premultiplied pixels.
    uint32_t Raw(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    void SetRaw(int x, int y, uint32_t premultiplied) {
        pixels_[size_t(y) * width_ + x] = premultiplied;
        Touch();
    }
    // A colour as scripts see it (0xAARRGGBB, not premultiplied); x and y inside.
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t argb);
    std::vector<uint32_t>& RawPixels() {
        Touch();
        return pixels_;
    }
    const std::vector<uint32_t>& RawPixels() const { return pixels_; }
    // After a change through RawPixels or SetRaw: drawings show the new pixels.
    void Touch() { snapshot_.reset(); }

    // A colour stored as this BitmapData stores it (premultiplied; opaque when not transparent).
    uint32_t Store(uint32_t argb) const;
    // The pixels for the renderer (rebuilt after a change); null once disposed.
    render::BitmapPtr Current() override;
    void Dispose();
    bool Disposed() const { return disposed_; }

private:
    int width_;
    int height_;
    bool transparent_;
    bool disposed_ = false;
    std::vector<uint32_t> pixels_;
    render::BitmapPtr snapshot_;
    int64_t counted_ = 0;
};

uint32_t PremultiplyArgb(uint32_t argb);
uint32_t UnpremultiplyArgb(uint32_t premultiplied);

class BitmapDataObject final : public Object {
public:
    BitmapDataObject(Machine& machine, Object* proto) : Object(machine, proto, ObjectKind::Other) {}
    // Null until constructed and after dispose().
    std::shared_ptr<BitmapPixels> pixels;
};

// The live pixels of a BitmapData value; null for anything else and a disposed one.
std::shared_ptr<BitmapPixels> BitmapDataOf(const Value& value);
// A new BitmapData object (flash.display.BitmapData.prototype) holding `pixels`.
Object* NewBitmapData(Machine& machine, std::shared_ptr<BitmapPixels> pixels);

// The eight fields of a flash.geom.ColorTransform object (multipliers red, green, blue, alpha,
// then offsets); false for any other value (ColorTransform.cpp).
bool ColorTransformFields(const Value& value, std::array<double, 8>& out);

// flash.filters (Filters.cpp): a filter object as the renderer's filter; false for anything else.
bool FilterFromObject(Machine& machine, const Value& value, render::Filter& out);
// A new filter object for a renderer filter (a clip's `filters` read back).
Value FilterToObject(Machine& machine, const render::Filter& filter);
// The filter classes and the `filters` property of clips and buttons.
void InstallFilters(Machine& machine);
void InstallBitmapData(Machine& machine);

}  // namespace flash::avm1
