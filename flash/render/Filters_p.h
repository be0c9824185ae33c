// Bitmap filters applied to a layer's premultiplied pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/render/Effects.h"
#include "flash/render/Geometry.h"

namespace flash::render::detail {

struct ImageView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;  // in pixels

    uint32_t* Row(int y) const { return pixels + ptrdiff_t(y) * stride; }
};

// Applies the filter to the content inside area (image coordinates; pixels outside it are
// transparent) and returns the area that may hold content afterwards: grown by the filter's
// margins and limited to the image.
PixelRect ApplyFilter(const Filter& filter, const ImageView& image, const PixelRect& area);

}  // namespace flash::render::detail
