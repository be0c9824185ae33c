// The drawing interface of the player: a target buffer, and a renderer that draws shapes and
// bitmaps into it with colour transforms, layers (blend modes, filters, group alpha) and masks.
// One interface so that other backends could exist; CreateSoftwareRenderer gives the
// anti-aliased software one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "flash/render/Bitmap.h"
#include "flash/render/Effects.h"
#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"

namespace flash::render {

enum class PixelFormat : uint8_t {
    // 32-bit pixels, bytes B, G, R, X; the renderer writes X = 255 and treats the buffer as opaque.
    Bgrx,
    // 32-bit premultiplied pixels, bytes B, G, R, A (a Bitmap's layout); transparency is kept.
    PremultipliedBgra,
};

// A caller's pixel buffer. The caller keeps it alive while a frame draws into it. Any width,
// height and stride (bytes between rows, at least width * 4, may be negative for bottom-up).
struct RenderTarget {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    PixelFormat format = PixelFormat::Bgrx;
};

// What happens to a layer when it is popped. Alpha and erase act on the alpha of the surface
// below, so they need an enclosing layer (a "Layer"-blended group); on an opaque target they
// draw nothing. A layer with Normal blending, no filters and no colour transform costs nothing:
// it draws straight onto the surface below.
struct LayerEffects {
    BlendMode blendMode = BlendMode::Normal;
    // Applied in order to the layer's pixels before compositing.
    std::vector<Filter> filters;
    // Applied to the composited group as a whole (group alpha, "layer" blending of a sprite
    // whose children are drawn without the sprite's own transform).
    ColorTransform colorTransform;
};

struct RendererStats {
    uint64_t shapesDrawn = 0;
    uint64_t shapesCulled = 0;  // outside the target or the clip
    uint64_t layersComposited = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Starts drawing into target; every call below belongs between BeginFrame and EndFrame.
    // The target's pixels are kept (nothing is cleared).
    virtual void BeginFrame(const RenderTarget& target) = 0;
    // Composites any layers and drops masks still open, and finishes the target.
    virtual void EndFrame() = 0;

    // Fills the whole current surface with the colour (the clip does not apply).
    virtual void Clear(Rgba color) = 0;

    // Restricts drawing to a device rectangle (intersected with the target) until reset with
    // ResetClip. Applies to shapes, bitmaps and layer compositing.
    virtual void SetClip(const PixelRect& rect) = 0;
    virtual void ResetClip() = 0;

    // Scale of stage pixels to device pixels, used for the width of strokes that do not follow
    // their object's scaling (noHScale/noVScale) and for hairlines of pixel hinting. Default 1.
    virtual void SetViewScale(double scale) = 0;

    // Anti-aliasing of shapes, strokes and bitmap edges (default on). Off (Flash's low quality),
    // each device pixel takes the fill under its centre wholly, a centre on an edge going to
    // the region right of or below that edge, and bitmaps are sampled at their nearest pixel
    // even when smoothing was asked for. Kept across frames.
    virtual void SetAntialiased(bool antialiased) = 0;

    // Draws a shape: toDevice maps shape twips to device pixels.
    virtual void DrawShape(const Shape& shape, const Matrix& toDevice,
                           const ColorTransform& colorTransform) = 0;
    // Draws a bitmap as a rectangle of its pixels with a clipped bitmap fill: toDevice maps
    // bitmap pixels to device pixels.
    virtual void DrawBitmap(const BitmapPtr& bitmap, const Matrix& toDevice,
                            const ColorTransform& colorTransform, bool smoothed) = 0;

    // Starts a transparent layer; drawing goes into it until PopLayer, which applies the
    // filters, the group colour transform and the blend mode onto the surface below. The
    // layer covers the visible area grown by the filters' margins so that content just
    // outside the target still blurs or casts shadows into it.
    virtual void PushLayer(const LayerEffects& effects) = 0;
    virtual void PopLayer() = 0;

    // Masks (SWF clip depths). BeginMask starts a mask definition: following draws add their
    // coverage (colour and alpha ignored) to the mask. EndMask activates it: following draws on
    // the same surface are clipped by the union of the mask's coverage, intersected with any
    // mask active before. PopMask removes the innermost mask. Masks belong to the surface that
    // was current at BeginMask: content of a layer pushed inside a masked region is clipped
    // when that layer is composited.
    virtual void BeginMask() = 0;
    virtual void EndMask() = 0;
    virtual void PopMask() = 0;

    virtual RendererStats Stats() const = 0;
};

std::unique_ptr<Renderer> CreateSoftwareRenderer();

}  // namespace flash::render
