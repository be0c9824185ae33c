// Aliased scan conversion: a pixel belongs to a region when its centre lies inside it. A centre
// exactly on an edge goes to the side right of a vertical edge and below a horizontal one, so
// regions that share an edge never both take a pixel and never both leave it out.
//
// Takes edges the way AGG's rasterizers do (move_to_d / line_to_d in device pixels, optional
// left and right styles per edge, vertex sources through add_path), so one edge feeder serves
// both. Coordinates are held in 1/256 pixel and every crossing is decided in exact integers.
#pragma once

#include <agg_basics.h>

#include <cstdint>
#include <vector>

#include "flash/render/Geometry.h"

namespace flash::render::detail {

class CentreSampler {
public:
    // Forgets all edges; keeps memory.
    void reset();
    // Device pixels that runs may cover.
    void clip_box(int x0, int y0, int x1, int y1) { clip_ = {x0, y0, x1, y1}; }
    void filling_rule(agg::filling_rule_e rule) { nonZero_ = rule == agg::fill_non_zero; }
    // Closes every polygon at its next move_to and at the end (as AGG's outline rasterizer does).
    void auto_close(bool on) { autoClose_ = on; }
    // Styles of the following edges: left of the edge's direction and right of it (-1: none).
    // Without a call, edges bound style 0 on their left.
    void styles(int left, int right) {
        left_ = left;
        right_ = right;
    }
    void move_to_d(double x, double y);
    void line_to_d(double x, double y);
    void close_polygon();

    template <class VertexSource>
    void add_path(VertexSource& source, unsigned pathId = 0) {
        double x = 0;
        double y = 0;
        source.rewind(pathId);
        unsigned cmd;
        while (!agg::is_stop(cmd = source.vertex(&x, &y))) {
            if (agg::is_move_to(cmd)) {
                move_to_d(x, y);
            } else if (agg::is_vertex(cmd)) {
                line_to_d(x, y);
            } else if (agg::is_close(cmd)) {
                close_polygon();
            }
        }
    }

    // Calls run(y, x, length, style) for every horizontal run of pixels inside a style, row by
    // row from the top; where several styles hold a pixel the highest-numbered one takes it.
    template <class Run>
    void Sweep(Run&& run) {
        if (!Prepare()) return;
        for (int y = rowBegin_; y < rowEnd_; ++y) {
            SampleRow(y);
            for (const Span& s : spans_) run(y, s.x, s.length, s.style);
        }
    }

private:
    struct Edge {
        int64_t x0, y0, x1, y1;  // 1/256 pixel, y0 < y1
        int firstRow, endRow;    // rows whose centres the edge crosses
        int left, right;         // styles entered and left when crossing it left to right
    };
    struct Crossing {
        int x;  // first pixel whose centre lies right of the crossing
        int left, right;
    };
    struct Span {
        int x, length, style;
    };

    void AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    bool Prepare();
    void SampleRow(int y);
    void Toggle(int style, int delta);

    PixelRect clip_;
    bool nonZero_ = false;
    bool autoClose_ = false;
    int left_ = 0;
    int right_ = -1;
    bool open_ = false;
    int64_t startX_ = 0, startY_ = 0, penX_ = 0, penY_ = 0;
    std::vector<Edge> edges_;
    size_t nextEdge_ = 0;
    std::vector<size_t> active_;
    std::vector<Crossing> crossings_;
    std::vector<int> winding_;  // per style
    std::vector<int> inside_;   // styles whose winding puts the current position inside
    std::vector<Span> spans_;
    int rowBegin_ = 0;
    int rowEnd_ = 0;
};

}  // namespace flash::render::detail
