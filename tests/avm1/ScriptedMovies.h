// Scripted test movies shared by the machine's tests and benchmarks, built with the project's
// SWF writer: a library clip exported as "dot" and a main timeline whose script does the work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flash/swf/Types.h"
#include "flash/swf/Writer.h"
#include "tests/support/ActionBuilder.h"

namespace scripted_movies {

using namespace flash;
using testing_support::ActionBuilder;

// A DefineShape3 square of `size` pixels in one colour (0xRRGGBBAA), centred on the origin.
inline swf::DefineShape Square(uint16_t id, int size, uint32_t rgba) {
    const int h = size * 10;
    swf::DefineShape shape;
    shape.id = id;
    shape.version = 3;
    shape.bounds = {-h, h, -h, h};
    swf::FillStyle fill;
    fill.color = swf::Rgba::FromRgba(rgba);
    shape.styles.fills.push_back(fill);
    swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(-h, -h);
    start.fillStyle1 = 1;
    shape.records.push_back(start);
    shape.records.push_back(swf::StraightEdgeRecord{2 * h, 0});
    shape.records.push_back(swf::StraightEdgeRecord{0, 2 * h});
    shape.records.push_back(swf::StraightEdgeRecord{-2 * h, 0});
    shape.records.push_back(swf::StraightEdgeRecord{0, -2 * h});
    return shape;
}

// A movie of width x height pixels, one frame, with a clip exported as "dot" (a square) and
// `script` as the main timeline's frame action.
inline std::vector<uint8_t> MovieWithDot(const ActionBuilder& script, int width, int height,
                                         uint8_t version = 8) {
    swf::MovieHeader header;
    header.version = version;
    header.frameSize = {0, width * 20, 0, height * 20};
    header.frameRate = 25 << 8;
    swf::MovieWriter writer(header);
    writer.Add(Square(1, 16, 0xCC3311FF));
    swf::DefineSprite dot;
    dot.id = 2;
    dot.frameCount = 1;
    {
        swf::PlaceObject place;
        place.version = 2;
        place.depth = 1;
        place.characterId = 1;
        swf::Tag tag;
        tag.body = place;
        tag.code = swf::EncodeTag(tag.body, version).code;
        dot.tags.push_back(tag);
        swf::Tag show;
        show.body = swf::ShowFrame{};
        show.code = swf::EncodeTag(show.body, version).code;
        dot.tags.push_back(show);
    }
    writer.Add(dot);
    swf::ExportAssets exports;
    exports.assets.push_back({2, "dot"});
    writer.Add(exports);
    swf::DoAction action;
    action.actions = script.Bytes();
    writer.Add(action);
    writer.ShowFrame();
    return writer.Finish();
}

// `clips` copies of "dot" attached to the main timeline, each moved and turned by its own
// onEnterFrame handler every frame:
//   function move() { this._x += this.vx; if (this._x > width) this._x = 0;
//                     this._rotation += 5; }
//   for (i = 0; i < clips; i++) { c = attachMovie("dot", "d" + i, i); c._x = ...; c._y = ...;
//                                 c.vx = i % 7 + 1; c.onEnterFrame = move; }
inline std::vector<uint8_t> MovingClipsMovie(int clips, int width, int height) {
    using namespace testing_support;
    ActionBuilder move;
    move.Push("this").Op(kGetVariable).Push("_x");
    move.Push("this").Op(kGetVariable).Push("_x").Op(kGetMember);
    move.Push("this").Op(kGetVariable).Push("vx").Op(kGetMember).Op(kAdd2).Op(kSetMember);
    move.Push("this").Op(kGetVariable).Push("_x").Op(kGetMember).Push(int32_t(width));
    move.Op(kGreater).Op(kNot).If("turn");
    move.Push("this").Op(kGetVariable).Push("_x").Push(int32_t(0)).Op(kSetMember);
    move.Label("turn");
    move.Push("this").Op(kGetVariable).Push("_rotation");
    move.Push("this").Op(kGetVariable).Push("_rotation").Op(kGetMember);
    move.Push(int32_t(5)).Op(kAdd2).Op(kSetMember);

    ActionBuilder a;
    a.DefineFunction("move", {}, move);
    a.Push("i").Push(int32_t(0)).Op(kSetVariable);
    a.Label("top");
    a.Push("i").Op(kGetVariable).Push(int32_t(clips)).Op(kLess2).Op(kNot).If("end");
    // c = attachMovie("dot", "d" + i, i)
    a.Push("c").Push("i").Op(kGetVariable);
    a.Push("d").Push("i").Op(kGetVariable).Op(kAdd2);
    a.Push("dot").Push(int32_t(3)).Push("this").Op(kGetVariable).Push("attachMovie");
    a.Op(kCallMethod).Op(kSetVariable);
    a.Push("c").Op(kGetVariable).Push("_x").Push("i").Op(kGetVariable);
    a.Push(double(width) / clips).Op(kMultiply).Op(kSetMember);
    a.Push("c").Op(kGetVariable).Push("_y").Push("i").Op(kGetVariable);
    a.Push(double(height) / clips).Op(kMultiply).Op(kSetMember);
    a.Push("c").Op(kGetVariable).Push("vx").Push("i").Op(kGetVariable).Push(int32_t(7));
    a.Op(kModulo).Push(int32_t(1)).Op(kAdd2).Op(kSetMember);
    a.Push("c").Op(kGetVariable).Push("onEnterFrame").Push("move").Op(kGetVariable);
    a.Op(kSetMember);
    a.Push("i").Push("i").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    a.Jump("top");
    a.Label("end");
    a.Op(kStop).End();
    return MovieWithDot(a, width, height);
}

}  // namespace scripted_movies
