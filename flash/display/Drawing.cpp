/*
 * Records what a script draws as paths of segments and turns them into one render shape when
 * asked. The open fill lives in fill_ and the open stroke in line_. Strokes finished while a fill
 * is open wait in pendingLines_ until that fill is committed, and then follow it into paths_.
 * GetShape and Bounds both walk paths_, fill_, pendingLines_ and line_ in that order, which is the
 * order things are drawn. Each edge goes into the open fill and the open stroke alike, and Room
 * counts it against kMaxEdges. Changed marks the cached shape dirty and drops the cached bounds;
 * GetShape also rebuilds when a live bitmap source hands out new pixels.
 */
#include "flash/display/Drawing.h"

#include <algorithm>
#include <utility>

namespace flash::display {

// A path made only of moves draws nothing: for example, a beginFill followed by a moveTo and no
// lines.
bool Drawing::Path::HasEdges() const {
    for (const Segment& segment : segments) {
        if (!segment.move) return true;
    }
    return false;
}

void Drawing::FlushLine() {
    // An edgeless stroke is dropped; while a fill is open the stroke waits in pendingLines_ so it
    // lands above that fill once the fill is committed.
    if (line_ && line_->HasEdges()) {
        (fill_ ? pendingLines_ : paths_).push_back(std::move(*line_));
    }
    line_.reset();
}

void Drawing::SetLineStyle(std::optional<render::LineStyle> style) {
    FlushLine();
    if (style) {
        line_ = Path{};
        line_->line = std::move(*style);
        // Starting the stroke at the pen keeps the next lineTo joined to where the pen already is.
        line_->segments.push_back({.move = true, .x = penX_, .y = penY_});
    }
    Changed();
}

void Drawing::CloseFigure(bool stroke) {
    if (!fill_ || (penX_ == figureX_ && penY_ == figureY_)) return;
    // A figure holding only its move encloses no area, so it gets no closing edge.
    if (fill_->segments.empty() || fill_->segments.back().move) return;
    const Segment back{.x = figureX_, .y = figureY_};
    fill_->segments.push_back(back);
    // BeginFill, and through it EndFill, passes stroke=true; MoveTo passes false, so there only
    // the area is closed.
    if (stroke && line_) line_->segments.push_back(back);
    penX_ = figureX_;
    penY_ = figureY_;
    Changed();
}

void Drawing::BeginFill(std::optional<render::FillStyle> fill, std::shared_ptr<BitmapSource> live) {
    std::optional<render::LineStyle> lineStyle;
    // The style is saved here because FlushLine resets line_; a fresh stroke with the same style
    // is restarted at the pen further down.
    if (line_) lineStyle = line_->line;
    // Closing before FlushLine puts the stroked closing edge into the stroke that is about to be
    // flushed.
    if (fill_) CloseFigure(true);
    // The strokes made so far go below the new fill; those made while the old fill was open go
    // right above it.
    FlushLine();
    if (fill_) {
        if (fill_->HasEdges()) paths_.push_back(std::move(*fill_));
        fill_.reset();
        for (Path& line : pendingLines_) paths_.push_back(std::move(line));
        pendingLines_.clear();
    }
    if (lineStyle) {
        line_ = Path{};
        line_->line = std::move(*lineStyle);
        line_->segments.push_back({.move = true, .x = penX_, .y = penY_});
    }
    if (fill) {
        fill_ = Path{};
        fill_->isFill = true;
        fill_->fill = std::move(*fill);
        if (live) {
            // Each source is recorded once, paired with the bitmap in the fill style as the pixels
            // last shown; GetShape compares that pair against source->Current().
            const bool known = std::any_of(live_.begin(), live_.end(),
                                           [&](const auto& entry) { return entry.first == live; });
            if (!known) live_.emplace_back(live, fill_->fill.bitmap);
            fill_->live = std::move(live);
        }
        fill_->segments.push_back({.move = true, .x = penX_, .y = penY_});
        figureX_ = penX_;
        figureY_ = penY_;
    }
    Changed();
}

void Drawing::MoveTo(double x, double y) {
    CloseFigure(false);
    const Segment move{.move = true, .x = x, .y = y};
    for (Path* path : {fill_ ? &*fill_ : nullptr, line_ ? &*line_ : nullptr}) {
        if (!path) continue;
        // A move right after a move replaces it and takes no edge slot; for example, moveTo(0,0)
        // then moveTo(100,100) leaves one move at (100,100).
        if (!path->segments.empty() && path->segments.back().move) {
            path->segments.back() = move;
        } else if (Room()) {
            path->segments.push_back(move);
        }
    }
    penX_ = figureX_ = x;
    penY_ = figureY_ = y;
}

void Drawing::AddEdge(const Segment& segment) {
    // One Room slot per edge, even when the edge goes into both the fill and the stroke. The pen
    // still advances with no style or past the limit, so later edges start where the script
    // expects.
    if ((fill_ || line_) && Room()) {
        if (fill_) fill_->segments.push_back(segment);
        if (line_) line_->segments.push_back(segment);
        Changed();
    }
    penX_ = segment.x;
    penY_ = segment.y;
}

void Drawing::LineTo(double x, double y) {
    AddEdge({.x = x, .y = y});
}

void Drawing::CurveTo(double controlX, double controlY, double x, double y) {
    AddEdge({.curve = true, .controlX = controlX, .controlY = controlY, .x = x, .y = y});
}

void Drawing::Clear() {
    // Changed below marks the shape dirty; overflowed_ stays set after a clear.
    paths_.clear();
    live_.clear();
    fill_.reset();
    pendingLines_.clear();
    line_.reset();
    penX_ = penY_ = figureX_ = figureY_ = 0;
    edges_ = 0;
    Changed();
}

bool Drawing::Room() {
    // Once the limit is hit, overflowed_ stays true and every later edge is refused until Clear
    // resets edges_.
    if (edges_ >= kMaxEdges) {
        overflowed_ = true;
        return false;
    }
    ++edges_;
    return true;
}

bool Drawing::Empty() const {
    if (!paths_.empty() || !pendingLines_.empty()) return false;
    return !(fill_ && fill_->HasEdges()) && !(line_ && line_->HasEdges());
}

const render::Shape& Drawing::GetShape() const {
    // Pointer identity decides: a source returning a different bitmap forces a rebuild even when
    // nothing was drawn since.
    for (auto& [source, shown] : live_) {
        render::BitmapPtr now = source->Current();
        if (now != shown) {
            shown = std::move(now);
            dirty_ = true;
        }
    }
    if (!dirty_) return shape_;
    dirty_ = false;
    render::ShapeBuilder builder;
    bool first = true;
    auto add = [&](const Path& path) {
        if (!path.HasEdges()) return;
        // Each non-empty path is its own group, in draw order, so a later path covers an earlier
        // one.
        if (!first) builder.NewGroup();
        first = false;
        // A live fill uses the source's current pixels, not the bitmap stored when the fill began.
        if (path.isFill && path.live) {
            render::FillStyle fill = path.fill;
            fill.bitmap = path.live->Current();
            builder.SetFill1(builder.AddFill(std::move(fill)));
        } else if (path.isFill) {
            builder.SetFill1(builder.AddFill(path.fill));
        } else {
            builder.SetLine(builder.AddLine(path.line));
        }
        // Every figure of a fill is closed, also the one still open.
        double startX = 0, startY = 0, x = 0, y = 0;
        auto close = [&] {
            // Only fills are closed. For example, move(0,0), line(100,0), line(100,100) on a fill
            // gets a final LineTo(0,0), while a stroke stays open.
            if (path.isFill && (x != startX || y != startY)) builder.LineTo(startX, startY);
        };
        for (const Segment& segment : path.segments) {
            if (segment.move) {
                close();
                builder.MoveTo(segment.x, segment.y);
                startX = segment.x;
                startY = segment.y;
            } else if (segment.curve) {
                builder.CurveTo(segment.controlX, segment.controlY, segment.x, segment.y);
            } else {
                builder.LineTo(segment.x, segment.y);
            }
            x = segment.x;
            y = segment.y;
        }
        close();
    };
    for (const Path& path : paths_) add(path);
    if (fill_) add(*fill_);
    for (const Path& path : pendingLines_) add(path);
    if (line_) add(*line_);
    shape_ = builder.Build();
    return shape_;
}

render::Rect Drawing::Bounds() const {
    // Cached until Changed resets bounds_.
    if (bounds_) return *bounds_;
    // What scripts see (_width, getBounds): the edges, control points included, grown by half
    // the width of the lines that stroke them.
    render::Rect& bounds = bounds_.emplace();
    auto include = [&](const Path& path) {
        if (!path.HasEdges()) return;
        render::Rect edges;
        const auto& segments = path.segments;
        for (size_t i = 0; i < segments.size(); ++i) {
            const Segment& segment = segments[i];
            // A move counts only as the start of the edges after it.
            if (segment.move && (i + 1 == segments.size() || segments[i + 1].move)) continue;
            if (segment.curve) edges.Include(render::Point{segment.controlX, segment.controlY});
            edges.Include(render::Point{segment.x, segment.y});
        }
        // A 40-twip line grows its edges by 20 on each side; fills grow by nothing.
        const double half = path.isFill ? 0 : path.line.width / 2;
        bounds.Include(edges.Expanded(half, half));
    };
    for (const Path& path : paths_) include(path);
    if (fill_) include(*fill_);
    for (const Path& path : pendingLines_) include(path);
    if (line_) include(*line_);
    return bounds;
}

}  // namespace flash::display
