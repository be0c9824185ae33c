// High-quality resampling of pictures.
#pragma once

#include <cstdint>

#include "engine/imaging/Picture.h"

namespace mervane {

// Resamples source to width x height with the bicubic filter of Keys (a = -0.5). When shrinking,
// the filter is widened by the reduction factor, so every source pixel contributes (a 2:1
// reduction averages neighbouring pixels). Colours are filtered premultiplied by alpha, so
// transparent pixels lend no colour; pixel centres map onto each other ((x + 0.5) * scale) and
// samples beyond the edges repeat the edge pixel. Weights are normalised, so a constant picture
// stays constant, and a same-size resample is the identity for pixels that are not fully
// transparent (those become transparent black). Returns an empty picture when a size is not
// allowed or memory runs out.
Picture ScalePicture(const Picture& source, int32_t width, int32_t height);

}  // namespace mervane
