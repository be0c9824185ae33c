// The anti-aliased software renderer: a stack of surfaces (the target, then one per open
// layer), each with its own stack of masks.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "flash/render/Composite_p.h"
#include "flash/render/Filters_p.h"
#include "flash/render/Pixels_p.h"
#include "flash/render/Renderer.h"
#include "flash/render/ShapeRasterizer_p.h"
#include "flash/render/SpanWriter_p.h"

namespace flash::render {

namespace {

using detail::ImageView;
using detail::ShapeDrawParams;
using detail::SpanWriter;

// Layers never reach further than this beyond the visible area, whatever the filters ask.
constexpr double kMaxFilterMargin = 1024;
constexpr int kMaxTargetSide = 1 << 16;

struct Mask {
    std::vector<uint8_t> coverage;   // the union of the mask content's coverage
    std::vector<uint8_t> effective;  // coverage times the mask active below, once active
    PixelRect bounds;                // where coverage is non-zero
    PixelRect effectiveBounds;
    bool defining = true;
};

struct Surface {
    PixelRect rect;  // device pixels covered by the buffer
    uint32_t* pixels = nullptr;
    ptrdiff_t stride = 0;  // in pixels
    bool opaque = false;
    std::vector<uint32_t> storage;  // layers own their pixels
    PixelRect dirty;                // device pixels written since the surface was created
    std::vector<Mask> masks;
};

struct LayerRecord {
    LayerEffects effects;
    bool passThrough = false;  // drawn straight onto the surface below
    size_t maskDepth = 0;      // masks of the surface below when the layer was pushed
};

bool Finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

class SoftwareRenderer final : public Renderer {
public:
    void BeginFrame(const RenderTarget& target) override;
    void EndFrame() override;
    void Clear(Rgba color) override;
    void SetClip(const PixelRect& rect) override { clip_ = rect; }
    void ResetClip() override { clip_.reset(); }
    void SetViewScale(double scale) override {
        viewScale_ = std::isfinite(scale) && scale > 0 ? scale : 1;
    }
    void SetAntialiased(bool antialiased) override { antialiased_ = antialiased; }
    void DrawShape(const Shape& shape, const Matrix& toDevice,
                   const ColorTransform& colorTransform) override;
    void DrawBitmap(const BitmapPtr& bitmap, const Matrix& toDevice,
                    const ColorTransform& colorTransform, bool smoothed) override;
    void PushLayer(const LayerEffects& effects) override;
    void PopLayer() override;
    void BeginMask() override;
    void EndMask() override;
    void PopMask() override;
    RendererStats Stats() const override { return stats_; }

private:
    // Device pixels drawing may touch on the current surface.
    PixelRect DrawableArea() const;
    // The writer for the current destination and the device rectangle it may write.
    SpanWriter Writer(PixelRect& area);
    void CompositeLayer(Surface& layer, const LayerEffects& effects);
    void DropTopSurface();
    std::vector<uint32_t> AcquirePixels(size_t count);
    void ReleasePixels(std::vector<uint32_t> buffer, const PixelRect& used, int stride);
    std::vector<uint8_t> AcquireCoverage(size_t count);

    bool active_ = false;
    RenderTarget target_;
    bool copyBack_ = false;
    // Every pixel of an opaque root already has alpha 255 (it was cleared; every write keeps it).
    bool rootAlphaComplete_ = false;  // drawing into rootCopy_, copied to the target at EndFrame
    std::vector<uint32_t> rootCopy_;
    std::vector<Surface> surfaces_;
    std::vector<LayerRecord> layers_;
    std::optional<PixelRect> clip_;
    double viewScale_ = 1;
    bool antialiased_ = true;
    detail::ShapeRasterizer rasterizer_;
    RendererStats stats_;
    std::vector<std::vector<uint32_t>> pixelPool_;    // all zero
    std::vector<std::vector<uint8_t>> coveragePool_;  // contents undefined
};

std::vector<uint32_t> SoftwareRenderer::AcquirePixels(size_t count) {
    std::vector<uint32_t> buffer;
    if (!pixelPool_.empty()) {
        buffer = std::move(pixelPool_.back());
        pixelPool_.pop_back();
    }
    if (buffer.size() < count) buffer.assign(count, 0);
    return buffer;
}

void SoftwareRenderer::ReleasePixels(std::vector<uint32_t> buffer, const PixelRect& used,
                                     int stride) {
    // Pooled buffers are kept all zero: clear what was used.
    for (int y = used.y0; y < used.y1; ++y) {
        std::fill_n(buffer.data() + size_t(y) * size_t(stride) + size_t(used.x0), used.Width(), 0u);
    }
    if (pixelPool_.size() < 8) pixelPool_.push_back(std::move(buffer));
}

std::vector<uint8_t> SoftwareRenderer::AcquireCoverage(size_t count) {
    std::vector<uint8_t> buffer;
    if (!coveragePool_.empty()) {
        buffer = std::move(coveragePool_.back());
        coveragePool_.pop_back();
    }
    buffer.assign(count, 0);
    return buffer;
}

void SoftwareRenderer::BeginFrame(const RenderTarget& target) {
    if (active_) EndFrame();
    surfaces_.clear();
    layers_.clear();
    target_ = target;
    const ptrdiff_t rowBytes = ptrdiff_t(target.width) * 4;
    if (!target.pixels || target.width <= 0 || target.height <= 0 ||
        target.width > kMaxTargetSide || target.height > kMaxTargetSide ||
        (target.stride < rowBytes && -target.stride < rowBytes)) {
        active_ = false;
        return;
    }
    active_ = true;
    rootAlphaComplete_ = false;
    Surface root;
    root.rect = {0, 0, target.width, target.height};
    root.opaque = target.format == PixelFormat::Bgrx;
    const bool aligned = reinterpret_cast<uintptr_t>(target.pixels) % alignof(uint32_t) == 0 &&
                         target.stride % 4 == 0;
    copyBack_ = !aligned;
    if (aligned) {
        root.pixels = reinterpret_cast<uint32_t*>(target.pixels);
        root.stride = target.stride / 4;
    } else {
        rootCopy_.resize(size_t(target.width) * size_t(target.height));
        for (int y = 0; y < target.height; ++y) {
            std::memcpy(rootCopy_.data() + size_t(y) * size_t(target.width),
                        target.pixels + ptrdiff_t(y) * target.stride, size_t(rowBytes));
        }
        root.pixels = rootCopy_.data();
        root.stride = target.width;
    }
    surfaces_.push_back(std::move(root));
}

void SoftwareRenderer::EndFrame() {
    if (!active_) return;
    while (!layers_.empty()) PopLayer();
    surfaces_.front().masks.clear();
    Surface& root = surfaces_.front();
    if (root.opaque && !rootAlphaComplete_) {
        for (int y = 0; y < target_.height; ++y) {
            uint32_t* row = root.pixels + ptrdiff_t(y) * root.stride;
            for (int x = 0; x < target_.width; ++x) row[x] |= 0xFF000000u;
        }
    }
    if (copyBack_) {
        for (int y = 0; y < target_.height; ++y) {
            std::memcpy(target_.pixels + ptrdiff_t(y) * target_.stride,
                        rootCopy_.data() + size_t(y) * size_t(target_.width),
                        size_t(target_.width) * 4);
        }
    }
    surfaces_.clear();
    active_ = false;
}

PixelRect SoftwareRenderer::DrawableArea() const {
    const Surface& s = surfaces_.back();
    if (surfaces_.size() == 1 && clip_) return s.rect.Intersected(*clip_);
    return s.rect;
}

SpanWriter SoftwareRenderer::Writer(PixelRect& area) {
    Surface& s = surfaces_.back();
    area = DrawableArea();
    SpanWriter w;
    w.pixels = s.pixels;
    w.stride = s.stride;
    w.originX = s.rect.x0;
    w.originY = s.rect.y0;
    w.opaque = s.opaque;
    w.maskStride = s.rect.Width();
    w.dirty = &s.dirty;
    for (size_t i = s.masks.size(); i-- > 0;) {
        Mask& m = s.masks[i];
        if (m.defining) {
            if (!w.coverage) {
                w.coverage = m.coverage.data();
                w.dirty = &m.bounds;
            }
        } else if (!w.clip) {
            w.clip = m.effective.data();
            area = area.Intersected(m.effectiveBounds);
        }
    }
    return w;
}

void SoftwareRenderer::Clear(Rgba color) {
    if (!active_) return;
    Surface& s = surfaces_.back();
    uint32_t p = Premultiply(color) | (s.opaque ? 0xFF000000u : 0);
    if (s.opaque && color.a != 255) {
        // An opaque surface shows the colour over black.
        p = Premultiply(color) | 0xFF000000u;
    }
    for (int y = 0; y < s.rect.Height(); ++y) {
        std::fill_n(s.pixels + ptrdiff_t(y) * s.stride, s.rect.Width(), p);
    }
    s.dirty = s.rect;
    if (surfaces_.size() == 1 && s.opaque) rootAlphaComplete_ = true;
}

void SoftwareRenderer::DrawShape(const Shape& shape, const Matrix& toDevice,
                                 const ColorTransform& colorTransform) {
    if (!active_ || !Finite(toDevice)) return;
    PixelRect area;
    SpanWriter writer = Writer(area);
    Rect bounds = shape.bounds.Empty() ? StrokedBounds(shape) : shape.bounds;
    // Strokes that do not scale with the shape, and the one-pixel minimum, can reach beyond
    // the twips bounds.
    double margin = 2;
    for (const StyleGroup& group : shape.groups) {
        for (const LineStyle& line : group.lines) {
            double reach = line.join == JoinStyle::Miter ? std::max(1.5, line.miterLimit) : 1.5;
            double width = std::max(line.width / 20 * viewScale_,
                                    line.width * std::max(toDevice.XScale(), toDevice.YScale()));
            margin = std::max(margin, width / 2 * reach + 2);
        }
    }
    Rect device = toDevice.Apply(bounds).Expanded(margin, margin);
    PixelRect clip = area.Intersected(PixelRect::Covering(device));
    if (clip.Empty()) {
        ++stats_.shapesCulled;
        return;
    }
    ++stats_.shapesDrawn;
    ShapeDrawParams params;
    params.toDevice = toDevice;
    params.colorTransform = colorTransform;
    params.clip = clip;
    params.maskMode = writer.coverage != nullptr;
    params.viewScale = viewScale_;
    params.aliased = !antialiased_;
    rasterizer_.Draw(shape, params, writer);
}

void SoftwareRenderer::DrawBitmap(const BitmapPtr& bitmap, const Matrix& toDevice,
                                  const ColorTransform& colorTransform, bool smoothed) {
    if (!active_ || !bitmap) return;
    ShapeBuilder builder;
    uint32_t fill = builder.AddFill(FillStyle::BitmapFill(bitmap, Matrix{}, false, smoothed));
    builder.SetFill1(fill).Rectangle(0, 0, bitmap->Width(), bitmap->Height());
    Shape shape = builder.Build();
    DrawShape(shape, toDevice, colorTransform);
}

void SoftwareRenderer::PushLayer(const LayerEffects& effects) {
    if (!active_) return;
    LayerRecord record;
    record.effects = effects;
    record.maskDepth = surfaces_.back().masks.size();
    const BlendMode mode = effects.blendMode;
    // A plain group draws the same straight onto the surface below. "Layer" groups always get
    // their own surface: alpha and erase children act on its alpha.
    record.passThrough =
        mode == BlendMode::Normal && effects.filters.empty() && effects.colorTransform.IsIdentity();
    if (record.passThrough) {
        layers_.push_back(std::move(record));
        return;
    }
    PixelRect area;
    Writer(area);
    FilterMargins total;
    for (const Filter& f : effects.filters) {
        FilterMargins m = MarginsOf(f);
        total.left += m.left;
        total.top += m.top;
        total.right += m.right;
        total.bottom += m.bottom;
    }
    auto grow = [](double v) { return int(std::ceil(std::min(v, kMaxFilterMargin))); };
    Surface layer;
    if (!area.Empty()) {
        // Content that the filters move into the visible area: a shadow cast to the left comes
        // from content right of it.
        layer.rect = {area.x0 - grow(total.right), area.y0 - grow(total.bottom),
                      area.x1 + grow(total.left), area.y1 + grow(total.top)};
    }
    layer.opaque = false;
    layer.storage = AcquirePixels(size_t(layer.rect.Width()) * size_t(layer.rect.Height()));
    layer.pixels = layer.storage.data();
    layer.stride = layer.rect.Width();
    surfaces_.push_back(std::move(layer));
    layers_.push_back(std::move(record));
}

void SoftwareRenderer::DropTopSurface() {
    Surface& s = surfaces_.back();
    PixelRect used = s.dirty.Intersected(s.rect);
    PixelRect local{used.x0 - s.rect.x0, used.y0 - s.rect.y0, used.x1 - s.rect.x0,
                    used.y1 - s.rect.y0};
    if (used.Empty()) local = {};
    for (Mask& m : s.masks) {
        coveragePool_.push_back(std::move(m.coverage));
        coveragePool_.push_back(std::move(m.effective));
    }
    if (coveragePool_.size() > 16) coveragePool_.resize(16);
    ReleasePixels(std::move(s.storage), local, s.rect.Width());
    surfaces_.pop_back();
}

void SoftwareRenderer::PopLayer() {
    if (!active_ || layers_.empty()) return;
    LayerRecord record = std::move(layers_.back());
    layers_.pop_back();
    if (record.passThrough) {
        std::vector<Mask>& masks = surfaces_.back().masks;
        if (masks.size() > record.maskDepth) masks.resize(record.maskDepth);
        return;
    }
    CompositeLayer(surfaces_.back(), record.effects);
    DropTopSurface();
    std::vector<Mask>& masks = surfaces_.back().masks;
    if (masks.size() > record.maskDepth) masks.resize(record.maskDepth);
}

void SoftwareRenderer::CompositeLayer(Surface& layer, const LayerEffects& effects) {
    ++stats_.layersComposited;
    const PixelRect& r = layer.rect;
    if (r.Empty()) return;
    ImageView view{layer.pixels, r.Width(), r.Height(), layer.stride};
    PixelRect content = layer.dirty.Intersected(r);
    PixelRect local = content.Empty() ? PixelRect{}
                                      : PixelRect{content.x0 - r.x0, content.y0 - r.y0,
                                                  content.x1 - r.x0, content.y1 - r.y0};
    for (const Filter& f : effects.filters) local = detail::ApplyFilter(f, view, local);
    // Everything the filters may have written is cleared when the layer is released.
    layer.dirty = local.Empty() ? PixelRect{}
                                : PixelRect{local.x0 + r.x0, local.y0 + r.y0, local.x1 + r.x0,
                                            local.y1 + r.y0};
    if (local.Empty()) return;
    if (!effects.colorTransform.IsIdentity()) {
        for (int y = local.y0; y < local.y1; ++y) {
            uint32_t* row = view.Row(y);
            for (int x = local.x0; x < local.x1; ++x) {
                row[x] = effects.colorTransform.Apply(PremultipliedPixel(row[x]));
            }
        }
    }

    // The surface below, with this layer popped.
    Surface& below = surfaces_[surfaces_.size() - 2];
    BlendMode mode = effects.blendMode;
    if (below.opaque && (mode == BlendMode::Alpha || mode == BlendMode::Erase)) {
        // Alpha and erase act on the alpha of an enclosing layer; an opaque surface has none.
        return;
    }
    PixelRect area = below.rect;
    if (surfaces_.size() == 2 && clip_) area = area.Intersected(*clip_);
    uint8_t* coverage = nullptr;
    const uint8_t* clipMask = nullptr;
    PixelRect* dirty = &below.dirty;
    for (size_t i = below.masks.size(); i-- > 0;) {
        Mask& m = below.masks[i];
        if (m.defining) {
            if (!coverage) {
                coverage = m.coverage.data();
                dirty = &m.bounds;
            }
        } else if (!clipMask) {
            clipMask = m.effective.data();
            area = area.Intersected(m.effectiveBounds);
        }
    }
    area = area.Intersected(layer.dirty);
    if (area.Empty()) return;
    *dirty = dirty->United(area);
    const int width = area.Width();
    for (int y = area.y0; y < area.y1; ++y) {
        const uint32_t* src = layer.pixels + ptrdiff_t(y - r.y0) * layer.stride + (area.x0 - r.x0);
        ptrdiff_t offset = ptrdiff_t(y - below.rect.y0) * below.stride + (area.x0 - below.rect.x0);
        ptrdiff_t maskOffset =
            ptrdiff_t(y - below.rect.y0) * below.rect.Width() + (area.x0 - below.rect.x0);
        const uint8_t* maskRow = clipMask ? clipMask + maskOffset : nullptr;
        if (coverage) {
            uint8_t* out = coverage + maskOffset;
            for (int x = 0; x < width; ++x) {
                uint32_t c = detail::Alpha(src[x]);
                if (maskRow) c = detail::Div255(c * maskRow[x]);
                out[x] = uint8_t(out[x] + c - detail::Div255(out[x] * c));
            }
        } else {
            detail::BlendSpan(mode, below.pixels + offset, src, maskRow, width, below.opaque);
        }
    }
}

void SoftwareRenderer::BeginMask() {
    if (!active_) return;
    Surface& s = surfaces_.back();
    Mask m;
    m.coverage = AcquireCoverage(size_t(s.rect.Width()) * size_t(s.rect.Height()));
    m.defining = true;
    s.masks.push_back(std::move(m));
}

void SoftwareRenderer::EndMask() {
    if (!active_) return;
    Surface& s = surfaces_.back();
    // The innermost mask being defined becomes active, intersected with the mask below it.
    size_t index = s.masks.size();
    while (index > 0 && !s.masks[index - 1].defining) --index;
    if (index == 0) return;
    Mask& m = s.masks[index - 1];
    const Mask* below = nullptr;
    for (size_t i = index - 1; i-- > 0;) {
        if (!s.masks[i].defining) {
            below = &s.masks[i];
            break;
        }
    }
    m.defining = false;
    m.effectiveBounds = m.bounds.Intersected(s.rect);
    if (below) m.effectiveBounds = m.effectiveBounds.Intersected(below->effectiveBounds);
    if (!below) {
        m.effective = std::move(m.coverage);
        m.coverage.clear();
        return;
    }
    m.effective = AcquireCoverage(m.coverage.size());
    const PixelRect& e = m.effectiveBounds;
    const int stride = s.rect.Width();
    for (int y = e.y0; y < e.y1; ++y) {
        size_t offset = size_t(y - s.rect.y0) * size_t(stride) + size_t(e.x0 - s.rect.x0);
        for (int x = 0; x < e.Width(); ++x) {
            m.effective[offset + size_t(x)] = uint8_t(detail::Div255(
                m.coverage[offset + size_t(x)] * below->effective[offset + size_t(x)]));
        }
    }
}

void SoftwareRenderer::PopMask() {
    if (!active_) return;
    Surface& s = surfaces_.back();
    if (s.masks.empty()) return;
    // Masks opened inside a pass-through layer live on this surface too; a mask never
    // outlives the layer it was opened in.
    if (!layers_.empty() && layers_.back().passThrough &&
        s.masks.size() <= layers_.back().maskDepth) {
        return;
    }
    Mask& m = s.masks.back();
    coveragePool_.push_back(std::move(m.coverage));
    coveragePool_.push_back(std::move(m.effective));
    if (coveragePool_.size() > 16) coveragePool_.resize(16);
    s.masks.pop_back();
}

}  // namespace

std::unique_ptr<Renderer> CreateSoftwareRenderer() {
    return std::make_unique<SoftwareRenderer>();
}

}  // namespace flash::render
