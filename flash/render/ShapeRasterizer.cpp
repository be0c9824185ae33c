#include "flash/render/ShapeRasterizer_p.h"

#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_compound_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "flash/render/CentreSampler_p.h"
#include "flash/render/Paint_p.h"
#include "flash/render/Pixels_p.h"

namespace flash::render::detail {

namespace {

using CompoundRasterizer = agg::rasterizer_compound_aa<agg::rasterizer_sl_clip_dbl>;
using StrokeRasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

// Styles are 16-bit in the compound rasterizer's cells.
constexpr uint32_t kMaxCompoundStyles = 32000;
// Flattening tolerance in device pixels.
constexpr double kFlatness = 0.1;
constexpr int kMaxCurveSegments = 512;

bool Finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

agg::line_cap_e AggCap(CapStyle cap) {
    switch (cap) {
        case CapStyle::None:
            return agg::butt_cap;
        case CapStyle::Square:
            return agg::square_cap;
        case CapStyle::Round:
            break;
    }
    return agg::round_cap;
}

agg::line_join_e AggJoin(JoinStyle join) {
    switch (join) {
        case JoinStyle::Bevel:
            return agg::bevel_join;
        case JoinStyle::Miter:
            return agg::miter_join;
        case JoinStyle::Round:
            break;
    }
    return agg::round_join;
}

// A connected run of edges of one line style, flattened, in shape coordinates.
struct StrokePath {
    std::vector<Point> points;
};

bool SamePoint(Point a, Point b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

int CurveSegments(Point p0, Point c, Point p1) {
    // The deviation of n uniform chords of a quadratic is |p0 - 2c + p1| / (8 n^2).
    double dx = p0.x - 2 * c.x + p1.x;
    double dy = p0.y - 2 * c.y + p1.y;
    double dd = std::sqrt(dx * dx + dy * dy);
    if (!(dd > 0)) return 1;
    double n = std::ceil(std::sqrt(dd / (8 * kFlatness)));
    if (!(n < kMaxCurveSegments)) return kMaxCurveSegments;
    return std::max(1, int(n));
}

// Feeds one edge (a line or a quadratic flattened to chords, in device space) to a rasterizer,
// starting a new sub-path unless the edge continues where the last one ended.
template <typename Rasterizer>
void FeedEdge(Rasterizer& rasterizer, const Matrix& m, const PathCommand& cmd, Point pen, Point end,
              bool& rasterPenValid, Point& rasterPen) {
    if (!rasterPenValid || !SamePoint(rasterPen, pen)) {
        Point d = m.Apply(pen);
        rasterizer.move_to_d(d.x, d.y);
    }
    if (cmd.kind == PathCommand::Kind::LineTo) {
        Point d = m.Apply(end);
        rasterizer.line_to_d(d.x, d.y);
    } else {
        Point d0 = m.Apply(pen);
        Point dc = m.Apply(Point{cmd.controlX, cmd.controlY});
        Point d1 = m.Apply(end);
        int n = CurveSegments(d0, dc, d1);
        for (int i = 1; i < n; ++i) {
            double t = double(i) / n;
            double u = 1 - t;
            rasterizer.line_to_d(u * u * d0.x + 2 * u * t * dc.x + t * t * d1.x,
                                 u * u * d0.y + 2 * u * t * dc.y + t * t * d1.y);
        }
        rasterizer.line_to_d(d1.x, d1.y);
    }
    rasterPen = end;
    rasterPenValid = true;
}

struct ShapeRasterizer::Impl {
    CompoundRasterizer compound;
    StrokeRasterizer stroker;  // strokes, and fills of groups that use a single fill style
    GradientRampCache ramps;
    std::vector<uint8_t> prepared;
    // Packed scanlines: runs of equal coverage (shape interiors) come as one span.
    agg::scanline_p8 scanline;
    std::vector<uint8_t> coverRun;
    PixelRect clip;  // of the draw in progress
    // Aliased drawing samples pixel centres instead of measuring coverage.
    CentreSampler sampler;
    bool aliased = false;
    std::vector<Paint> paints;
    std::vector<uint32_t> colors;
    std::vector<uint32_t> mix;
    std::vector<std::vector<StrokePath>> strokes;  // per line style of the group being drawn
    agg::path_storage body;                        // the stroke being built
    agg::path_storage startCaps;
    agg::path_storage endCaps;

    void DrawFills(const StyleGroup& group, Point pen, bool nonZero, const ShapeDrawParams& p,
                   const SpanWriter& writer);
    void DrawStrokes(const StyleGroup& group, Point pen, const ShapeDrawParams& p,
                     const SpanWriter& writer);
    void RenderStroke(const LineStyle& style, const std::vector<StrokePath>& paths,
                      const ShapeDrawParams& p, const SpanWriter& writer);
    void EmitScanlines(const Paint& paint, const SpanWriter& writer);
    template <class Span>
    void EmitSpan(const Paint& paint, const SpanWriter& writer, const Span& span, int y);
    template <class Span>
    void MixSpan(const Paint& paint, const Span& span, int y, int start);
    const Paint& PaintFor(const StyleGroup& group, size_t index, const ShapeDrawParams& p);
    void DrawFillsAliased(const StyleGroup& group, Point pen, bool nonZero,
                          const ShapeDrawParams& p, const SpanWriter& writer);
    // A run of fully covered pixels.
    void EmitRun(const Paint& paint, const SpanWriter& writer, int x, int y, int len);
    void DrawSingleFill(const StyleGroup& group, uint32_t fill, Point pen, const ShapeDrawParams& p,
                        const SpanWriter& writer);
    void EnsureBuffers(size_t len) {
        if (colors.size() < len) colors.resize(len);
        if (mix.size() < len) mix.resize(len);
    }
};

ShapeRasterizer::ShapeRasterizer() : impl_(std::make_unique<Impl>()) {}
ShapeRasterizer::~ShapeRasterizer() = default;

void ShapeRasterizer::Draw(const Shape& shape, const ShapeDrawParams& params,
                           const SpanWriter& writer) {
    if (params.clip.Empty() || !Finite(params.toDevice)) return;
    if (params.toDevice.Determinant() == 0) return;
    impl_->ramps.Trim();
    impl_->clip = params.clip;
    impl_->aliased = params.aliased;
    const ShapeDrawParams& p = params;
    Point pen;
    for (const StyleGroup& group : shape.groups) {
        impl_->DrawFills(group, pen, shape.nonZeroWinding, p, writer);
        if (!p.maskMode) impl_->DrawStrokes(group, pen, p, writer);
        for (const PathCommand& cmd : group.commands) pen = {cmd.x, cmd.y};
    }
}

const Paint& ShapeRasterizer::Impl::PaintFor(const StyleGroup& group, size_t index,
                                             const ShapeDrawParams& p) {
    if (!prepared[index]) {
        prepared[index] = 1;
        if (p.maskMode) {
            paints[index].PrepareSolid(Rgba{255, 255, 255, 255}, ColorTransform{});
        } else {
            paints[index].Prepare(group.fills[index], p.toDevice, p.colorTransform, ramps);
            if (aliased) paints[index].DropSmoothing();
        }
    }
    return paints[index];
}

void ShapeRasterizer::Impl::DrawFills(const StyleGroup& group, Point pen, bool nonZero,
                                      const ShapeDrawParams& p, const SpanWriter& writer) {
    const size_t fillCount = std::min<size_t>(group.fills.size(), kMaxCompoundStyles);
    if (fillCount == 0) return;
    const Matrix& m = p.toDevice;

    // A group whose edges all border the same single fill needs no compound pass: even-odd over
    // its edges is the same region.
    uint32_t single = 0;
    bool several = false;
    for (const PathCommand& cmd : group.commands) {
        if (cmd.kind == PathCommand::Kind::MoveTo) continue;
        for (uint32_t f : {cmd.fill0, cmd.fill1}) {
            if (f == 0 || f > fillCount) continue;
            if (single == 0) {
                single = f;
            } else if (f != single) {
                several = true;
            }
        }
    }
    if (single == 0) return;
    if (aliased) {
        DrawFillsAliased(group, pen, nonZero, p, writer);
        return;
    }
    if (!several && !nonZero) {
        paints.resize(fillCount);
        prepared.assign(fillCount, 0);
        DrawSingleFill(group, single, pen, p, writer);
        return;
    }

    compound.reset();
    compound.clip_box(p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1);
    compound.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
    compound.layer_order(agg::layer_direct);

    bool anyEdge = false;
    bool rasterPenValid = false;
    Point rasterPen;
    for (const PathCommand& cmd : group.commands) {
        Point end{cmd.x, cmd.y};
        if (cmd.kind == PathCommand::Kind::MoveTo) {
            pen = end;
            continue;
        }
        int left = cmd.fill0 >= 1 && cmd.fill0 <= fillCount ? int(cmd.fill0) - 1 : -1;
        int right = cmd.fill1 >= 1 && cmd.fill1 <= fillCount ? int(cmd.fill1) - 1 : -1;
        if (left == right) {  // no fill, or the same fill on both sides: no boundary
            pen = end;
            continue;
        }
        compound.styles(left, right);
        FeedEdge(compound, m, cmd, pen, end, rasterPenValid, rasterPen);
        anyEdge = true;
        pen = end;
    }
    if (!anyEdge || !compound.rewind_scanlines()) return;

    paints.resize(fillCount);
    prepared.assign(fillCount, 0);

    const int minX = compound.min_x();
    const int maxX = compound.max_x();
    scanline.reset(minX, maxX);
    EnsureBuffers(size_t(maxX - minX + 2));

    unsigned numStyles;
    while ((numStyles = compound.sweep_styles()) > 0) {
        if (numStyles == 1) {
            if (!compound.sweep_scanline(scanline, 0)) continue;
            const Paint& paint = PaintFor(group, compound.style(0), p);
            if (paint.GetKind() == Paint::Kind::None) continue;
            int y = scanline.y();
            unsigned spans = scanline.num_spans();
            auto span = scanline.begin();
            for (; spans; --spans, ++span) EmitSpan(paint, writer, *span, y);
            continue;
        }
        // Several fills meet on this row: their contributions add up in a mix buffer so that
        // shared anti-aliased edges sum to full coverage, then the row is composited once.
        const int start = compound.scanline_start();
        const int len = int(compound.scanline_length());
        std::fill(mix.begin(), mix.begin() + len, 0u);
        int y = 0;
        bool any = false;
        for (unsigned i = 0; i < numStyles; ++i) {
            if (!compound.sweep_scanline(scanline, int(i))) continue;
            const Paint& paint = PaintFor(group, compound.style(i), p);
            y = scanline.y();
            any = true;
            if (paint.GetKind() == Paint::Kind::None) continue;
            unsigned spans = scanline.num_spans();
            auto span = scanline.begin();
            for (; spans; --spans, ++span) MixSpan(paint, *span, y, start);
        }
        if (any && y >= p.clip.y0 && y < p.clip.y1) {
            const int x0 = std::max(start, p.clip.x0);
            const int x1 = std::min(start + len, p.clip.x1);
            if (x1 > x0) writer.Write(x0, y, x1 - x0, mix.data() + (x0 - start), nullptr);
        }
    }
}

void ShapeRasterizer::Impl::DrawFillsAliased(const StyleGroup& group, Point pen, bool nonZero,
                                             const ShapeDrawParams& p, const SpanWriter& writer) {
    const size_t fillCount = std::min<size_t>(group.fills.size(), kMaxCompoundStyles);
    sampler.reset();
    sampler.clip_box(p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1);
    sampler.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
    sampler.auto_close(false);
    bool rasterPenValid = false;
    Point rasterPen;
    for (const PathCommand& cmd : group.commands) {
        Point end{cmd.x, cmd.y};
        if (cmd.kind == PathCommand::Kind::MoveTo) {
            pen = end;
            continue;
        }
        int left = cmd.fill0 >= 1 && cmd.fill0 <= fillCount ? int(cmd.fill0) - 1 : -1;
        int right = cmd.fill1 >= 1 && cmd.fill1 <= fillCount ? int(cmd.fill1) - 1 : -1;
        if (left != right) {
            sampler.styles(left, right);
            FeedEdge(sampler, p.toDevice, cmd, pen, end, rasterPenValid, rasterPen);
        }
        pen = end;
    }
    paints.resize(fillCount);
    prepared.assign(fillCount, 0);
    sampler.Sweep([&](int y, int x, int len, int style) {
        EmitRun(PaintFor(group, size_t(style), p), writer, x, y, len);
    });
}

void ShapeRasterizer::Impl::EmitRun(const Paint& paint, const SpanWriter& writer, int x, int y,
                                    int len) {
    if (paint.GetKind() == Paint::Kind::None) return;
    if (paint.Solid()) {
        writer.WriteSolid(x, y, len, paint.SolidColor(), nullptr);
        return;
    }
    EnsureBuffers(size_t(len));
    paint.Generate(x, y, len, colors.data());
    writer.Write(x, y, len, colors.data(), nullptr);
}

void ShapeRasterizer::Impl::DrawSingleFill(const StyleGroup& group, uint32_t fill, Point pen,
                                           const ShapeDrawParams& p, const SpanWriter& writer) {
    const Matrix& m = p.toDevice;
    stroker.reset();
    stroker.auto_close(false);
    stroker.clip_box(p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1);
    stroker.filling_rule(agg::fill_even_odd);
    bool anyEdge = false;
    bool rasterPenValid = false;
    Point rasterPen;
    for (const PathCommand& cmd : group.commands) {
        Point end{cmd.x, cmd.y};
        if (cmd.kind == PathCommand::Kind::MoveTo || (cmd.fill0 == fill) == (cmd.fill1 == fill)) {
            pen = end;
            continue;
        }
        FeedEdge(stroker, m, cmd, pen, end, rasterPenValid, rasterPen);
        anyEdge = true;
        pen = end;
    }
    if (!anyEdge) return;
    const Paint& paint = PaintFor(group, fill - 1, p);
    if (paint.GetKind() == Paint::Kind::None) return;
    EmitScanlines(paint, writer);
}

void ShapeRasterizer::Impl::DrawStrokes(const StyleGroup& group, Point pen,
                                        const ShapeDrawParams& p, const SpanWriter& writer) {
    const size_t lineCount = group.lines.size();
    if (lineCount == 0) return;
    if (strokes.size() < lineCount) strokes.resize(lineCount);
    for (size_t i = 0; i < lineCount; ++i) strokes[i].clear();

    const Matrix& m = p.toDevice;
    bool any = false;
    for (const PathCommand& cmd : group.commands) {
        Point end{cmd.x, cmd.y};
        if (cmd.kind == PathCommand::Kind::MoveTo || cmd.line == 0 || cmd.line > lineCount) {
            pen = end;
            continue;
        }
        std::vector<StrokePath>& paths = strokes[cmd.line - 1];
        if (paths.empty() || !SamePoint(paths.back().points.back(), pen)) {
            paths.emplace_back();
            paths.back().points.push_back(pen);
        }
        std::vector<Point>& pts = paths.back().points;
        if (cmd.kind == PathCommand::Kind::CurveTo) {
            Point c{cmd.controlX, cmd.controlY};
            int n = CurveSegments(m.Apply(pen), m.Apply(c), m.Apply(end));
            for (int i = 1; i < n; ++i) {
                double t = double(i) / n;
                double u = 1 - t;
                pts.push_back({u * u * pen.x + 2 * u * t * c.x + t * t * end.x,
                               u * u * pen.y + 2 * u * t * c.y + t * t * end.y});
            }
        }
        pts.push_back(end);
        any = true;
        pen = end;
    }
    if (!any) return;
    for (size_t i = 0; i < lineCount; ++i) {
        if (!strokes[i].empty()) RenderStroke(group.lines[i], strokes[i], p, writer);
    }
}

void ShapeRasterizer::Impl::RenderStroke(const LineStyle& style,
                                         const std::vector<StrokePath>& paths,
                                         const ShapeDrawParams& p, const SpanWriter& writer) {
    const Matrix& m = p.toDevice;
    Paint paint;
    if (style.fill) {
        paint.Prepare(*style.fill, m, p.colorTransform, ramps);
        if (aliased) paint.DropSmoothing();
    } else {
        paint.PrepareSolid(style.color, p.colorTransform);
    }
    if (paint.GetKind() == Paint::Kind::None) return;

    // Width in device pixels and whether the stroke is built in shape space (following the
    // matrix exactly, non-uniform scaling included) or directly in device space.
    const double objectScale = std::sqrt(std::fabs(m.Determinant()));
    const bool hairline = !(style.width > 0);
    bool shapeSpace = false;
    double deviceWidth = 1;
    if (!hairline) {
        if (!style.noHScale && !style.noVScale) {
            deviceWidth = style.width * objectScale;
            shapeSpace = deviceWidth >= 1 && !style.pixelHinting;
        } else if (style.noHScale && style.noVScale) {
            deviceWidth = style.width / 20 * p.viewScale;
        } else if (style.noHScale) {
            deviceWidth = style.width * m.YScale();
        } else {
            deviceWidth = style.width * m.XScale();
        }
    }
    if (!(deviceWidth >= 1)) deviceWidth = 1;
    if (!std::isfinite(deviceWidth)) return;
    const bool snap = style.pixelHinting;
    bool oddWidth = false;
    if (snap) {
        deviceWidth = std::max(1.0, std::round(deviceWidth));
        oddWidth = std::fmod(deviceWidth, 2.0) == 1.0;
    }
    auto place = [&](Point q) {
        if (shapeSpace) return q;
        q = m.Apply(q);
        if (snap) {
            // Odd widths centre on pixel centres, even widths on pixel edges.
            q.x = oddWidth ? std::floor(q.x) + 0.5 : std::round(q.x);
            q.y = oddWidth ? std::floor(q.y) + 0.5 : std::round(q.y);
        }
        return q;
    };
    // A tiny segment ending at a path's end carries that end's cap when the two ends differ,
    // and stands for zero-length paths (dots).
    const double tiny = shapeSpace ? 0.01 / objectScale : 0.01;
    const bool mixedCaps = style.startCap != style.endCap;

    body.remove_all();
    startCaps.remove_all();
    endCaps.remove_all();
    for (const StrokePath& path : paths) {
        const std::vector<Point>& pts = path.points;
        Point first = place(pts.front());
        bool degenerate = true;
        for (const Point& q : pts) {
            if (!SamePoint(place(q), first)) {
                degenerate = false;
                break;
            }
        }
        if (degenerate) {
            if (style.startCap != CapStyle::None) {
                startCaps.move_to(first.x - tiny, first.y);
                startCaps.line_to(first.x, first.y);
            }
            continue;
        }
        const bool closed = !style.noClose && pts.size() > 2 && SamePoint(pts.front(), pts.back());
        body.move_to(first.x, first.y);
        for (size_t i = 1; i < pts.size(); ++i) {
            Point q = place(pts[i]);
            body.line_to(q.x, q.y);
        }
        if (closed) {
            body.close_polygon();
            continue;
        }
        if (!mixedCaps) continue;
        // Directions into the path at both ends.
        auto capSegment = [&](agg::path_storage& caps, size_t endIndex, int step) {
            Point e = place(pts[endIndex]);
            for (size_t i = endIndex + step; i < pts.size(); i += step) {
                Point q = place(pts[i]);
                double dx = q.x - e.x;
                double dy = q.y - e.y;
                double len = std::sqrt(dx * dx + dy * dy);
                if (len > 0) {
                    caps.move_to(e.x + dx / len * tiny, e.y + dy / len * tiny);
                    caps.line_to(e.x, e.y);
                    return;
                }
            }
        };
        if (style.startCap != CapStyle::None) capSegment(startCaps, 0, 1);
        if (style.endCap != CapStyle::None) capSegment(endCaps, pts.size() - 1, -1);
    }

    if (aliased) {
        sampler.reset();
        sampler.auto_close(true);
        sampler.clip_box(p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1);
        sampler.filling_rule(agg::fill_non_zero);
    } else {
        stroker.reset();
        stroker.auto_close(true);
        stroker.clip_box(p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1);
        stroker.filling_rule(agg::fill_non_zero);
    }
    auto addPath = [&](auto& source) {
        if (aliased) {
            sampler.add_path(source);
        } else {
            stroker.add_path(source);
        }
    };
    const double width = shapeSpace ? style.width : deviceWidth;
    agg::trans_affine affine(m.a, m.b, m.c, m.d, m.tx, m.ty);
    auto add = [&](agg::path_storage& source, CapStyle cap) {
        if (source.total_vertices() == 0) return;
        agg::conv_stroke<agg::path_storage> stroke(source);
        stroke.line_join(AggJoin(style.join));
        stroke.line_cap(AggCap(cap));
        stroke.miter_limit(std::max(1.0, style.miterLimit));
        stroke.width(width);
        if (shapeSpace) {
            stroke.approximation_scale(objectScale);
            agg::conv_transform<agg::conv_stroke<agg::path_storage>> transformed(stroke, affine);
            addPath(transformed);
        } else {
            addPath(stroke);
        }
    };
    add(body, mixedCaps ? CapStyle::None : style.startCap);
    add(startCaps, style.startCap);
    add(endCaps, style.endCap);
    if (aliased) {
        sampler.Sweep([&](int y, int x, int len, int) { EmitRun(paint, writer, x, y, len); });
        return;
    }
    EmitScanlines(paint, writer);
}

template <class Span>
void ShapeRasterizer::Impl::EmitSpan(const Paint& paint, const SpanWriter& writer, const Span& span,
                                     int y) {
    int len = span.len;
    const uint8_t* covers = span.covers;
    if (len < 0) {
        // A run of one coverage value.
        len = -len;
        if (*covers == 255) {
            covers = nullptr;
        } else {
            if (coverRun.size() < size_t(len)) coverRun.resize(size_t(len));
            std::fill_n(coverRun.data(), len, *covers);
            covers = coverRun.data();
        }
    }
    // The rasterizer's clipping can leave cells on the clip box's far edges.
    int x = span.x;
    if (y < clip.y0 || y >= clip.y1) return;
    if (x < clip.x0) {
        int skip = clip.x0 - x;
        if (skip >= len) return;
        x += skip;
        len -= skip;
        if (covers) covers += skip;
    }
    len = std::min(len, clip.x1 - x);
    if (len <= 0) return;
    if (paint.Solid()) {
        writer.WriteSolid(x, y, len, paint.SolidColor(), covers);
    } else {
        paint.Generate(x, y, len, colors.data());
        writer.Write(x, y, len, colors.data(), covers);
    }
}

template <class Span>
void ShapeRasterizer::Impl::MixSpan(const Paint& paint, const Span& span, int y, int start) {
    uint32_t* out = mix.data() + (span.x - start);
    const bool run = span.len < 0;
    const int n = run ? -span.len : span.len;
    const uint8_t* covers = span.covers;
    const uint32_t* source = nullptr;
    uint32_t solid = 0;
    if (paint.Solid()) {
        solid = paint.SolidColor();
    } else {
        paint.Generate(span.x, y, n, colors.data());
        source = colors.data();
    }
    for (int k = 0; k < n; ++k) {
        uint32_t c = source ? source[k] : solid;
        uint32_t cover = run ? covers[0] : covers[k];
        out[k] = cover == 255 ? c : AddSaturate(out[k], ScalePixel(c, cover));
    }
}

void ShapeRasterizer::Impl::EmitScanlines(const Paint& paint, const SpanWriter& writer) {
    if (!stroker.rewind_scanlines()) return;
    scanline.reset(stroker.min_x(), stroker.max_x());
    EnsureBuffers(size_t(stroker.max_x() - stroker.min_x() + 2));
    while (stroker.sweep_scanline(scanline)) {
        int y = scanline.y();
        unsigned spans = scanline.num_spans();
        auto span = scanline.begin();
        for (; spans; --spans, ++span) EmitSpan(paint, writer, *span, y);
    }
}

}  // namespace flash::render::detail
