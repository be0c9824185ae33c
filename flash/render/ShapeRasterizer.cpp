#include "flash/render/ShapeRasterizer_p.h"

#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_compound_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

struct ShapeRasterizer::Impl {
    CompoundRasterizer compound;
    StrokeRasterizer stroker;  // strokes, and fills of groups that use a single fill style
    GradientRampCache ramps;
    std::vector<uint8_t> prepared;
    agg::scanline_u8 scanline;
    std::vector<Paint> paints;
    std::vector<uint32_t> colors;
    std::vector<uint32_t> mix;
    std::vector<std::vector<StrokePath>> strokes;  // per line style of the group being drawn

    void DrawFills(const StyleGroup& group, Point pen, bool nonZero, const ShapeDrawParams& p,
                   const SpanWriter& writer);
    void DrawStrokes(const StyleGroup& group, Point pen, const ShapeDrawParams& p,
                     const SpanWriter& writer);
    void RenderStroke(const LineStyle& style, const std::vector<StrokePath>& paths,
                      const ShapeDrawParams& p, const SpanWriter& writer);
    void EmitScanlines(const Paint& paint, const SpanWriter& writer);
    const Paint& PaintFor(const StyleGroup& group, size_t index, const ShapeDrawParams& p);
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
    Point pen;
    for (const StyleGroup& group : shape.groups) {
        impl_->DrawFills(group, pen, shape.nonZeroWinding, params, writer);
        if (!params.maskMode) impl_->DrawStrokes(group, pen, params, writer);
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
        if (!rasterPenValid || !SamePoint(rasterPen, pen)) {
            Point d = m.Apply(pen);
            compound.move_to_d(d.x, d.y);
        }
        if (cmd.kind == PathCommand::Kind::LineTo) {
            Point d = m.Apply(end);
            compound.line_to_d(d.x, d.y);
        } else {
            Point d0 = m.Apply(pen);
            Point dc = m.Apply(Point{cmd.controlX, cmd.controlY});
            Point d1 = m.Apply(end);
            int n = CurveSegments(d0, dc, d1);
            for (int i = 1; i < n; ++i) {
                double t = double(i) / n;
                double u = 1 - t;
                compound.line_to_d(u * u * d0.x + 2 * u * t * dc.x + t * t * d1.x,
                                   u * u * d0.y + 2 * u * t * dc.y + t * t * d1.y);
            }
            compound.line_to_d(d1.x, d1.y);
        }
        anyEdge = true;
        rasterPen = pen = end;
        rasterPenValid = true;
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
            for (; spans; --spans, ++span) {
                if (paint.Solid()) {
                    writer.WriteSolid(span->x, y, span->len, paint.SolidColor(), span->covers);
                } else {
                    paint.Generate(span->x, y, span->len, colors.data());
                    writer.Write(span->x, y, span->len, colors.data(), span->covers);
                }
            }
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
            for (; spans; --spans, ++span) {
                uint32_t* out = mix.data() + (span->x - start);
                const uint8_t* covers = span->covers;
                int n = span->len;
                if (paint.Solid()) {
                    uint32_t c = paint.SolidColor();
                    for (int k = 0; k < n; ++k) {
                        out[k] =
                            covers[k] == 255 ? c : AddSaturate(out[k], ScalePixel(c, covers[k]));
                    }
                } else {
                    paint.Generate(span->x, y, n, colors.data());
                    for (int k = 0; k < n; ++k) {
                        out[k] =
                            covers[k] == 255
                                ? colors[size_t(k)]
                                : AddSaturate(out[k], ScalePixel(colors[size_t(k)], covers[k]));
                    }
                }
            }
        }
        if (any) writer.Write(start, y, len, mix.data(), nullptr);
    }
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
        if (!rasterPenValid || !SamePoint(rasterPen, pen)) {
            Point d = m.Apply(pen);
            stroker.move_to_d(d.x, d.y);
        }
        if (cmd.kind == PathCommand::Kind::LineTo) {
            Point d = m.Apply(end);
            stroker.line_to_d(d.x, d.y);
        } else {
            Point d0 = m.Apply(pen);
            Point dc = m.Apply(Point{cmd.controlX, cmd.controlY});
            Point d1 = m.Apply(end);
            int n = CurveSegments(d0, dc, d1);
            for (int i = 1; i < n; ++i) {
                double t = double(i) / n;
                double u = 1 - t;
                stroker.line_to_d(u * u * d0.x + 2 * u * t * dc.x + t * t * d1.x,
                                  u * u * d0.y + 2 * u * t * dc.y + t * t * d1.y);
            }
            stroker.line_to_d(d1.x, d1.y);
        }
        anyEdge = true;
        rasterPen = pen = end;
        rasterPenValid = true;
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

namespace {

// Vertex source over stroke paths, optionally mapped to device space and snapped to pixels.
class StrokeSource {
public:
    StrokeSource(const std::vector<StrokePath>& paths, const Matrix* toDevice, double snapOffset,
                 bool snap, bool closeLoops)
        : paths_(paths),
          toDevice_(toDevice),
          snapOffset_(snapOffset),
          snap_(snap),
          closeLoops_(closeLoops) {}

    void rewind(unsigned) {
        path_ = 0;
        point_ = 0;
    }

    unsigned vertex(double* x, double* y) {
        while (path_ < paths_.size()) {
            const std::vector<Point>& pts = paths_[path_].points;
            bool closed = closeLoops_ && pts.size() > 2 && SamePoint(pts.front(), pts.back());
            if (point_ < pts.size()) {
                Point q = pts[point_];
                if (toDevice_) q = toDevice_->Apply(q);
                if (snap_) {
                    // Odd widths centre on pixel centres, even widths on pixel edges.
                    q.x = snapOffset_ != 0 ? std::floor(q.x) + snapOffset_ : std::round(q.x);
                    q.y = snapOffset_ != 0 ? std::floor(q.y) + snapOffset_ : std::round(q.y);
                }
                *x = q.x;
                *y = q.y;
                return point_++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
            }
            ++path_;
            point_ = 0;
            if (closed) return unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close);
        }
        return agg::path_cmd_stop;
    }

private:
    const std::vector<StrokePath>& paths_;
    const Matrix* toDevice_;
    double snapOffset_;
    bool snap_;
    bool closeLoops_;
    size_t path_ = 0;
    size_t point_ = 0;
};

}  // namespace

void ShapeRasterizer::Impl::RenderStroke(const LineStyle& style,
                                         const std::vector<StrokePath>& paths,
                                         const ShapeDrawParams& p, const SpanWriter& writer) {
    const Matrix& m = p.toDevice;
    Paint paint;
    if (style.fill) {
        paint.Prepare(*style.fill, m, p.colorTransform, ramps);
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
    bool snap = style.pixelHinting;
    double snapOffset = 0;
    if (snap) {
        deviceWidth = std::max(1.0, std::round(deviceWidth));
        snapOffset = std::fmod(deviceWidth, 2.0) == 1.0 ? 0.5 : 0.0;
    }

    stroker.reset();
    stroker.auto_close(true);
    stroker.clip_box(p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1);
    stroker.filling_rule(agg::fill_non_zero);

    const bool closeLoops = !style.noClose;
    StrokeSource source(paths, shapeSpace ? nullptr : &m, snapOffset, snap, closeLoops);
    agg::conv_stroke<StrokeSource> stroke(source);
    stroke.line_join(AggJoin(style.join));
    stroke.line_cap(AggCap(style.startCap));
    stroke.miter_limit(std::max(1.0, style.miterLimit));
    if (shapeSpace) {
        stroke.width(style.width);
        stroke.approximation_scale(objectScale);
        agg::trans_affine affine(m.a, m.b, m.c, m.d, m.tx, m.ty);
        agg::conv_transform<agg::conv_stroke<StrokeSource>> transformed(stroke, affine);
        stroker.add_path(transformed);
    } else {
        stroke.width(deviceWidth);
        stroke.approximation_scale(1);
        stroker.add_path(stroke);
    }
    EmitScanlines(paint, writer);
}

void ShapeRasterizer::Impl::EmitScanlines(const Paint& paint, const SpanWriter& writer) {
    if (!stroker.rewind_scanlines()) return;
    scanline.reset(stroker.min_x(), stroker.max_x());
    EnsureBuffers(size_t(stroker.max_x() - stroker.min_x() + 2));
    while (stroker.sweep_scanline(scanline)) {
        int y = scanline.y();
        unsigned spans = scanline.num_spans();
        auto span = scanline.begin();
        for (; spans; --spans, ++span) {
            if (paint.Solid()) {
                writer.WriteSolid(span->x, y, span->len, paint.SolidColor(), span->covers);
            } else {
                paint.Generate(span->x, y, span->len, colors.data());
                writer.Write(span->x, y, span->len, colors.data(), span->covers);
            }
        }
    }
}

}  // namespace flash::render::detail
