// SWF placement records in the renderer's terms: matrices, colour transforms, blend modes and
// filters. Units stay those of the file (twips, stage pixels); callers scale to the device.
#pragma once

#include <vector>

#include "flash/render/Effects.h"
#include "flash/render/Geometry.h"
#include "flash/swf/Types.h"

namespace flash::display {

render::Matrix ToRender(const swf::Matrix& matrix);
render::ColorTransform ToRender(const swf::ColorTransform& transform);
render::Rgba ToRender(swf::Rgba color);
render::Rect ToRender(const swf::TwipsRect& rect);
render::BlendMode ToRender(swf::BlendMode mode);
render::SpreadMode ToRender(swf::SpreadMode mode);
render::InterpolationMode ToRender(swf::InterpolationMode mode);
// Filters the renderer cannot draw are dropped.
std::vector<render::Filter> ToRender(const std::vector<swf::Filter>& filters);

}  // namespace flash::display
