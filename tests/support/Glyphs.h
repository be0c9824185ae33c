// Glyph outlines for test fonts.
#pragma once

#include <utility>

#include "flash/swf/Types.h"

namespace testing_support {

// A glyph that fills its whole EM square (1024 units, baseline at 0), for fonts whose text
// widths are easy to reason about.
inline flash::swf::ShapeRecords SquareGlyph() {
    flash::swf::ShapeRecords records;
    flash::swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(0, -1024);
    start.fillStyle1 = 1;
    records.push_back(start);
    records.push_back(flash::swf::StraightEdgeRecord{1024, 0});
    records.push_back(flash::swf::StraightEdgeRecord{0, 1024});
    records.push_back(flash::swf::StraightEdgeRecord{-1024, 0});
    records.push_back(flash::swf::StraightEdgeRecord{0, -1024});
    return records;
}

}  // namespace testing_support
