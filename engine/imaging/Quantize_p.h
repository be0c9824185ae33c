// Reduction of a picture to at most 256 colours for the GIF encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/imaging/Picture.h"

namespace mervane::imaging {

struct IndexedPicture {
    std::vector<uint32_t> palette;  // 0x00RRGGBB, at most 256 entries
    std::vector<uint8_t> indices;   // one per pixel, rows top-down
    int transparentIndex = -1;      // palette slot of transparent pixels, or -1
};

// Pixels with alpha below 128 (pictures with alpha only) share one transparent slot. A picture with
// no more distinct colours than fit keeps them exactly; otherwise median cut over a 6-bit-per-
// channel histogram chooses the palette (box means, weighted by pixel count) and every pixel takes
// the entry nearest to the mean of its histogram cell. No dithering.
IndexedPicture QuantizePicture(const Picture& picture, int maxColours = 256);

}  // namespace mervane::imaging
