#include "flash/render/CentreSampler_p.h"

#include <algorithm>
#include <cmath>

namespace flash::render::detail {

namespace {

constexpr int64_t kSubpixels = 256;
constexpr int64_t kHalf = kSubpixels / 2;
// Coordinates are kept within this many pixels of the origin so that the exact crossing
// arithmetic stays inside 64 bits.
constexpr double kReach = double(1 << 20);

int64_t Fixed(double v) {
    if (!(v > -kReach)) v = -kReach;  // NaN included
    if (v > kReach) v = kReach;
    return std::llround(v * kSubpixels);
}

int64_t CeilDiv(int64_t n, int64_t d) {  // d > 0
    int64_t q = n / d;
    if (n % d != 0 && n > 0) ++q;
    return q;
}

// The first row (or column) whose centre is at or after v (1/256 pixel).
int FirstCentreAtOrAfter(int64_t v) {
    return int(CeilDiv(v - kHalf, kSubpixels));
}

}  // namespace

void CentreSampler::reset() {
    edges_.clear();
    open_ = false;
    left_ = 0;
    right_ = -1;
}

void CentreSampler::move_to_d(double x, double y) {
    if (open_ && autoClose_) close_polygon();
    startX_ = penX_ = Fixed(x);
    startY_ = penY_ = Fixed(y);
    open_ = true;
}

void CentreSampler::line_to_d(double x, double y) {
    const int64_t fx = Fixed(x);
    const int64_t fy = Fixed(y);
    AddEdge(penX_, penY_, fx, fy);
    penX_ = fx;
    penY_ = fy;
    open_ = true;
}

void CentreSampler::close_polygon() {
    if (!open_) return;
    AddEdge(penX_, penY_, startX_, startY_);
    penX_ = startX_;
    penY_ = startY_;
    open_ = false;
}

void CentreSampler::AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (y0 == y1) return;  // crosses no row centre
    Edge e;
    // Crossing a downward edge from left to right enters its left style (the side on the left
    // of its direction) and leaves its right one; an upward edge does the opposite.
    if (y0 < y1) {
        e = {x0, y0, x1, y1, 0, 0, left_, right_};
    } else {
        e = {x1, y1, x0, y0, 0, 0, right_, left_};
    }
    e.firstRow = FirstCentreAtOrAfter(e.y0);
    e.endRow = FirstCentreAtOrAfter(e.y1);
    if (e.firstRow >= e.endRow) return;
    if (e.left < 0 && e.right < 0) return;
    edges_.push_back(e);
}

bool CentreSampler::Prepare() {
    if (open_ && autoClose_) close_polygon();
    open_ = false;
    if (edges_.empty() || clip_.Empty()) return false;
    std::sort(edges_.begin(), edges_.end(),
              [](const Edge& a, const Edge& b) { return a.firstRow < b.firstRow; });
    int top = edges_.front().firstRow;
    int bottom = top;
    int styles = 0;
    for (const Edge& e : edges_) {
        bottom = std::max(bottom, e.endRow);
        styles = std::max({styles, e.left + 1, e.right + 1});
    }
    rowBegin_ = std::max(top, clip_.y0);
    rowEnd_ = std::min(bottom, clip_.y1);
    if (rowBegin_ >= rowEnd_) return false;
    winding_.assign(size_t(styles), 0);
    inside_.clear();
    active_.clear();
    nextEdge_ = 0;
    return true;
}

void CentreSampler::Toggle(int style, int delta) {
    if (style < 0) return;
    int& w = winding_[size_t(style)];
    const bool was = nonZero_ ? w != 0 : (w & 1) != 0;
    w += delta;
    const bool now = nonZero_ ? w != 0 : (w & 1) != 0;
    if (was == now) return;
    if (now) {
        inside_.push_back(style);
    } else {
        inside_.erase(std::find(inside_.begin(), inside_.end(), style));
    }
}

void CentreSampler::SampleRow(int y) {
    spans_.clear();
    // Edges that start at or above this row join; edges that ended leave.
    while (nextEdge_ < edges_.size() && edges_[nextEdge_].firstRow <= y) {
        active_.push_back(nextEdge_++);
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](size_t i) { return edges_[i].endRow <= y; }),
                  active_.end());
    if (active_.empty()) return;

    const int64_t centreY = int64_t(y) * kSubpixels + kHalf;
    crossings_.clear();
    for (size_t i : active_) {
        const Edge& e = edges_[i];
        // First pixel whose centre is at or right of the edge on this row, exactly:
        // ceil((x0 + (cy - y0) (x1 - x0) / dy - 128) / 256).
        const int64_t dy = e.y1 - e.y0;
        const int64_t n = (e.x0 - kHalf) * dy + (centreY - e.y0) * (e.x1 - e.x0);
        int64_t x = CeilDiv(n, dy * kSubpixels);
        x = std::clamp<int64_t>(x, clip_.x0, clip_.x1);
        crossings_.push_back({int(x), e.left, e.right});
    }
    std::sort(crossings_.begin(), crossings_.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });

    auto emit = [&](int from, int to) {
        if (from >= to || inside_.empty()) return;
        const int style = *std::max_element(inside_.begin(), inside_.end());
        if (!spans_.empty() && spans_.back().style == style &&
            spans_.back().x + spans_.back().length == from) {
            spans_.back().length += to - from;
        } else {
            spans_.push_back({from, to - from, style});
        }
    };
    int pos = clip_.x0;
    for (size_t i = 0; i < crossings_.size();) {
        const int x = crossings_[i].x;
        emit(pos, x);
        pos = x;
        for (; i < crossings_.size() && crossings_[i].x == x; ++i) {
            Toggle(crossings_[i].left, 1);
            Toggle(crossings_[i].right, -1);
        }
    }
    emit(pos, clip_.x1);
    // Paths that do not close leave windings behind; every row starts from outside.
    for (const Crossing& c : crossings_) {
        if (c.left >= 0) winding_[size_t(c.left)] = 0;
        if (c.right >= 0) winding_[size_t(c.right)] = 0;
    }
    inside_.clear();
}

}  // namespace flash::render::detail
