// What a script draws into a movie clip with the drawing methods (lineStyle, beginFill, moveTo,
// lineTo, curveTo, endFill, clear). Coordinates are twips in the clip's own space; the drawing
// shows below the clip's children.
//
// Flash Player's rules kept here:
// - Paths draw in the order they were made. A fill is one path; the lines drawn while it is open
//   draw after it, so its outline stays on top of its area.
// - A fill closes itself: endFill, a new beginFill and a moveTo each end the open figure with a
//   straight edge back to where it began. At endFill and beginFill that closing edge is stroked
//   with the current line style too; a moveTo closes only the area.
// - Changing the line style starts a new stroke; lines drawn with no line style are not seen but
//   still move the pen.
// - clear() takes away everything drawn and both styles; the pen goes back to (0, 0).
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "flash/display/BitmapSource.h"
#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"

namespace flash::display {

class Drawing {
public:
    // nullopt: no line from now on.
    void SetLineStyle(std::optional<render::LineStyle> style);
    // nullopt ends the open fill without starting a new one. A bitmap fill with a `live` source
    // shows the source's current pixels whenever the drawing is drawn.
    void BeginFill(std::optional<render::FillStyle> fill,
                   std::shared_ptr<BitmapSource> live = nullptr);
    void EndFill() { BeginFill(std::nullopt); }
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double controlX, double controlY, double x, double y);
    void Clear();
    // The style of the lines drawn now; null when there is none.
    const render::LineStyle* CurrentLineStyle() const { return line_ ? &line_->line : nullptr; }

    bool Empty() const;
    // The drawing as one shape (rebuilt after a change); an open fill shows as if closed.
    const render::Shape& GetShape() const;
    // Bounds in twips including half the line widths; empty when nothing is drawn.
    render::Rect Bounds() const;

    // Upper bound of the edges one drawing keeps; past it further edges are dropped, so a script
    // drawing in an endless loop cannot grow memory without bound.
    static constexpr size_t kMaxEdges = 1'000'000;
    // True once edges have been dropped for the limit (the caller logs it once).
    bool Overflowed() const { return overflowed_; }

private:
    struct Segment {
        bool curve = false;
        bool move = false;  // starts a new figure at (x, y)
        double controlX = 0;
        double controlY = 0;
        double x = 0;
        double y = 0;
    };
    struct Path {
        bool isFill = false;
        render::FillStyle fill;
        render::LineStyle line;
        std::vector<Segment> segments;  // the first is always a move
        std::shared_ptr<BitmapSource> live;
        bool HasEdges() const;
    };

    bool Room();
    void Changed() {
        dirty_ = true;
        bounds_.reset();
    }
    // Ends the open fill's current figure with an edge back to its start (and strokes that edge
    // when `stroke`).
    void CloseFigure(bool stroke);
    void FlushLine();
    void AddEdge(const Segment& segment);

    std::vector<Path> paths_;
    std::optional<Path> fill_;
    std::vector<Path> pendingLines_;  // finished strokes made while the fill is open
    std::optional<Path> line_;
    double penX_ = 0;
    double penY_ = 0;
    double figureX_ = 0;  // where the open fill's current figure began
    double figureY_ = 0;
    size_t edges_ = 0;
    bool overflowed_ = false;

    // The live bitmap sources of the fills and the pixels the shape was last built with.
    mutable std::vector<std::pair<std::shared_ptr<BitmapSource>, render::BitmapPtr>> live_;
    mutable bool dirty_ = false;
    mutable render::Shape shape_;
    mutable std::optional<render::Rect> bounds_;
};

}  // namespace flash::display
