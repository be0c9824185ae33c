// Small movies run through a MoviePlayer with the script machine, for the stage tests: sprites,
// named placements with clip events, exported symbols, frame scripts that trace, and what the
// machine traced.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flash/avm1/Machine.h"
#include "flash/avm1/Stage.h"
#include "flash/display/MoviePlayer.h"
#include "flash/swf/Types.h"
#include "tests/support/ActionBuilder.h"
#include "tests/support/MovieBuilder.h"

namespace avm1_stage_test {

using namespace flash;
using avm1::Machine;
using avm1::Object;
using avm1::Value;
using testing_support::ActionBuilder;
using testing_support::MovieBuilder;
using namespace testing_support;

inline swf::Tag TagOf(swf::TagBody body) {
    swf::Tag tag;
    tag.body = std::move(body);
    return tag;
}

// A DoAction with the block (End added).
inline swf::DoAction Actions(ActionBuilder code) {
    code.End();
    return swf::DoAction{code.Bytes()};
}

// trace(text) as an action block.
inline ActionBuilder TraceText(const std::string& text) {
    ActionBuilder a;
    a.Push(text).Op(kTrace);
    return a;
}

inline swf::Tag Show() {
    swf::Tag tag;
    tag.body = swf::ShowFrame{};
    return tag;
}

// A solid rectangle from (0, 0) to (width, height) pixels.
inline swf::DefineShape Rect(uint16_t id, int width, int height) {
    swf::DefineShape shape;
    shape.id = id;
    shape.version = 3;
    shape.bounds = {0, width * 20, 0, height * 20};
    swf::FillStyle fill;
    fill.color = swf::Rgba::FromRgba(0xFF0000FF);
    shape.styles.fills.push_back(fill);
    swf::StyleChangeRecord start;
    start.moveTo = std::make_pair(0, 0);
    start.fillStyle1 = 1;
    shape.records.push_back(start);
    shape.records.push_back(swf::StraightEdgeRecord{width * 20, 0});
    shape.records.push_back(swf::StraightEdgeRecord{0, height * 20});
    shape.records.push_back(swf::StraightEdgeRecord{-width * 20, 0});
    shape.records.push_back(swf::StraightEdgeRecord{0, -height * 20});
    return shape;
}

// PlaceObject2 of a character at a depth, named when `name` is given.
inline swf::PlaceObject PlaceAt(uint16_t depth, uint16_t id, std::optional<std::string> name = {},
                                int x = 0, int y = 0) {
    swf::PlaceObject place;
    place.version = 2;
    place.depth = depth;
    place.characterId = id;
    place.name = std::move(name);
    swf::Matrix matrix;
    matrix.tx = x * 20;
    matrix.ty = y * 20;
    place.matrix = matrix;
    return place;
}

// Clip events: a block per event flag (swf::ClipEvent).
inline swf::ClipActions Events(const std::vector<std::pair<uint32_t, ActionBuilder>>& blocks) {
    swf::ClipActions actions;
    for (auto [flags, code] : blocks) {
        code.End();
        actions.allEvents |= flags;
        actions.records.push_back(swf::ClipActionRecord{flags, 0, code.Bytes()});
    }
    return actions;
}

inline swf::DefineSprite Sprite(uint16_t id, std::vector<swf::Tag> tags) {
    swf::DefineSprite sprite;
    sprite.id = id;
    uint16_t frames = 0;
    for (const auto& tag : tags) frames += std::holds_alternative<swf::ShowFrame>(tag.body);
    sprite.frameCount = frames;
    sprite.tags = std::move(tags);
    return sprite;
}

inline swf::ExportAssets Export(uint16_t id, std::string name) {
    swf::ExportAssets exports;
    exports.assets.push_back(swf::AssetEntry{id, std::move(name)});
    return exports;
}

class StageTest : public ::testing::Test {
protected:
    StageTest() {
        machine.SetTraceOutput([this](std::string_view line) { traces.emplace_back(line); });
        machine.SetLogOutput([this](std::string_view line) { logs.emplace_back(line); });
        player.SetScriptMachine(&machine);
    }

    void Load(const MovieBuilder& movie) {
        std::string error;
        ASSERT_TRUE(player.LoadBytes(movie.Write(), &error)) << error;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) player.AdvanceFrame();
    }

    Object* Root() { return machine.GetStage().Level(0); }
    // The script object of the root's child named `name`.
    Object* Clip(const std::string& name) {
        display::DisplayObject* child = player.Root()->ChildByName(name);
        return child ? machine.GetStage().ObjectOf(*child) : nullptr;
    }
    Value Call(Object* object, const std::string& method, std::vector<Value> args = {}) {
        return machine.CallMethod(Value(object), method, args);
    }
    std::string Text(const Value& value) { return machine.ToString(value); }

    // Declared before the player, which uses it until the player is gone.
    Machine machine;
    display::MoviePlayer player{10 << 16};
    std::vector<std::string> traces;
    std::vector<std::string> logs;
};

}  // namespace avm1_stage_test
