// Selection: moving the keyboard focus from scripts, the focus events in Flash Player's order,
// and the selection of the focused text field.
#include <gtest/gtest.h>

#include "flash/avm1/Function.h"
#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

class SelectionTest : public StageTest {
protected:
    // The movie has one frame and SWF version 8, its last argument. ASSERT_NE stops SetUp if the
    // global Selection object is missing.
    void SetUp() override {
        MovieBuilder movie(200, 100, 12, 1, 8);
        movie.ShowFrame();
        Load(movie);
        selection = machine.Global()->Get("Selection").GetObject();
        ASSERT_NE(selection, nullptr);
    }
    // An empty clip; focusable unless `focusEnabled` is false.
    Object* NewClip(const std::string& name, int depth, bool focusEnabled = true) {
        Call(Root(), "createEmptyMovieClip", {Value(name), Value(depth)});
        Object* clip = Clip(name);
        if (focusEnabled) clip->Set("focusEnabled", Value(true));
        return clip;
    }
    Object* NewField(const std::string& name, int depth, const std::string& text) {
        // The field sits at (0, 0) and is 100 by 20.
        Call(Root(), "createTextField",
             {Value(name), Value(depth), Value(0), Value(0), Value(100), Value(20)});
        Object* field = Clip(name);
        field->Set("text", Value(text));
        return field;
    }
    // Records `label: args...` into events whenever the method runs.
    Value Recorder(const std::string& label) {
        return Value(machine.NewNative(
            [this, label](Machine& m, const Value&, std::span<const Value> args) -> Value {
                std::string line = label + ":";
                for (const Value& arg : args) line += " " + m.ToString(arg);
                events.push_back(line);
                return Value();
            }));
    }
    Value SetFocus(const Value& target) { return Call(selection, "setFocus", {target}); }
    // The order is begin, caret, end; each is -1 while no text field has the focus.
    std::vector<int> Indices() {
        return {int(machine.ToNumber(Call(selection, "getBeginIndex"))),
                int(machine.ToNumber(Call(selection, "getCaretIndex"))),
                int(machine.ToNumber(Call(selection, "getEndIndex")))};
    }

    Object* selection = nullptr;
    std::vector<std::string> events;
};

TEST_F(SelectionTest, FocusChangesRunKillThenSetThenTheListeners) {
    Object* a = NewClip("a", 1);
    Object* b = NewClip("b", 2);
    a->Set("onKillFocus", Recorder("a.kill"));
    a->Set("onSetFocus", Recorder("a.set"));
    b->Set("onSetFocus", Recorder("b.set"));
    Object* listener = machine.NewObject();
    listener->Set("onSetFocus", Recorder("listener"));
    Call(selection, "addListener", {Value(listener)});

    EXPECT_TRUE(SetFocus(Value(a)).Boolean());
    // A repeated focus on the same clip still returns true but records no events.
    EXPECT_TRUE(SetFocus(Value(a)).Boolean());  // no change: no events
    // A path string names the target, just as the clip object does.
    EXPECT_TRUE(SetFocus(Value("_level0.b")).Boolean());
    EXPECT_EQ(Text(Call(selection, "getFocus")), "_level0.b");
    // An undefined value clears the focus the same way null does.
    EXPECT_TRUE(SetFocus(Value()).Boolean());
    EXPECT_TRUE(Call(selection, "getFocus").IsNull());
    // Per change, the losing clip's onKillFocus runs first, then the new clip's onSetFocus, then
    // the listeners. For example, moving from a to b gives a.kill with b, b.set with a, then the
    // listener with a and b.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "a.set: null", "listener: null _level0.a",
                          "a.kill: _level0.b", "b.set: _level0.a", "listener: _level0.a _level0.b",
                          "listener: _level0.b null"}));
}

TEST_F(SelectionTest, AClipTakesTheFocusWhenFocusEnabledOrActingAsAButton) {
    Object* clip = NewClip("c", 1, false);
    // The clip has no focusEnabled set, and the root is refused as well.
    EXPECT_FALSE(SetFocus(Value(clip)).Boolean());
    EXPECT_FALSE(SetFocus(Value(Root())).Boolean());
    // Any value that converts to true enables the focus; here the string "yes".
    clip->Set("focusEnabled", Value("yes"));
    EXPECT_TRUE(SetFocus(Value(clip)).Boolean());
    EXPECT_TRUE(SetFocus(Value::Null()).Boolean());
    // A clip acting as a button takes it whatever focusEnabled says.
    clip->Set("focusEnabled", Value(false));
    EXPECT_FALSE(SetFocus(Value(clip)).Boolean());
    // With onRelease defined, the clip acts as a button and takes the focus even though
    // focusEnabled is false.
    clip->Set("onRelease", Value(machine.NewNative(
                               [](Machine&, const Value&, std::span<const Value>) { return Value(); })));
    EXPECT_TRUE(SetFocus(Value(clip)).Boolean());
    EXPECT_EQ(Text(Call(selection, "getFocus")), "_level0.c");
}

TEST_F(SelectionTest, ARemovedObjectLosesTheFocusWhenNextAskedFor) {
    Object* a = NewClip("a", 1);
    Object* listener = machine.NewObject();
    listener->Set("onSetFocus", Recorder("listener"));
    ASSERT_TRUE(SetFocus(Value(a)).Boolean());
    Call(selection, "addListener", {Value(listener)});
    // Removing the focused clip sends no events at once. The first getFocus afterwards reports
    // null and tells listeners (a, then null), and the second getFocus sends nothing more.
    Call(a, "removeMovieClip");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Call(selection, "getFocus").IsNull());
    EXPECT_TRUE(Call(selection, "getFocus").IsNull());
    EXPECT_EQ(events, (std::vector<std::string>{"listener: _level0.a null"}));
}

TEST_F(SelectionTest, OnlyDisplayObjectsTakeTheFocus) {
    Object* a = NewClip("a", 1);
    ASSERT_TRUE(SetFocus(Value(a)).Boolean());
    // false, a number, a plain object and a path that names no clip all return false and leave a
    // focused.
    const Value refused[] = {Value(false), Value(3), Value(machine.NewObject()), Value("nothing")};
    for (const Value& value : refused) {
        SCOPED_TRACE(Text(value));
        EXPECT_FALSE(SetFocus(value).Boolean());
        EXPECT_EQ(Text(Call(selection, "getFocus")), "_level0.a");
    }
    EXPECT_TRUE(SetFocus(Value::Null()).Boolean());
    EXPECT_TRUE(Call(selection, "getFocus").IsNull());
}

TEST_F(SelectionTest, AFocusedFieldSelectsItsTextAfterTheHandlers) {
    Object* field = NewField("t", 1, "Hello, world!");
    Object* clip = NewClip("c", 2);
    std::vector<int> insideHandler;
    field->Set("onSetFocus", Value(machine.NewNative(
                                 [&](Machine&, const Value&, std::span<const Value>) -> Value {
                                     // The handler sees -1 for all three, so the text is selected
                                     // only after the handlers have run.
                                     insideHandler = Indices();
                                     return Value();
                                 })));
    EXPECT_EQ(Indices(), (std::vector<int>{-1, -1, -1}));
    ASSERT_TRUE(SetFocus(Value(field)).Boolean());
    EXPECT_EQ(insideHandler, (std::vector<int>{-1, -1, -1}));
    // The whole text is selected: "Hello, world!" has 13 characters, so begin is 0 and caret and
    // end are 13.
    EXPECT_EQ(Indices(), (std::vector<int>{0, 13, 13}));

    struct Case {
        std::vector<Value> args;
        std::vector<int> indices;  // begin, caret, end
    };
    const Case cases[] = {
        {{Value(2), Value(2)}, {2, 2, 2}},
        {{}, {2, 2, 2}},  // no arguments: unchanged
        {{Value(-1), Value(1)}, {0, 1, 1}},
        {{Value(5), Value(2)}, {2, 2, 5}},  // backwards: the caret at the start
        {{Value(3), Value(99)}, {3, 13, 13}},
    };
    // Each case applies to the selection left by the one before. -1 is raised to 0 and 99 is cut
    // to the length 13. A start past the end is swapped, as in (5, 2), which gives begin 2, caret
    // 2 and end 5.
    for (const Case& c : cases) {
        Call(selection, "setSelection", c.args);
        EXPECT_EQ(Indices(), c.indices);
    }

    // A clip has no selection and ignores setSelection.
    ASSERT_TRUE(SetFocus(Value(clip)).Boolean());
    Call(selection, "setSelection", {Value(1), Value(2)});
    // Once a clip has the focus, all three indices read -1 again.
    EXPECT_EQ(Indices(), (std::vector<int>{-1, -1, -1}));
}

}  // namespace
}  // namespace avm1_stage_test
