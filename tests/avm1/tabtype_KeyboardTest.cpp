// The keyboard beyond the Key object: Tab and Shift+Tab moving the focus in Flash Player's tab
// order, Enter and Space on a focused button, and typing into input text fields (restrict,
// maxChars, multiline, the editing keys, the clipboard, onChanged and variable binding).
#include <gtest/gtest.h>

#include <utility>

#include "flash/avm1/Focus.h"
#include "flash/display/Interaction.h"
#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

namespace KeyCode = display::KeyCode;
using display::TextCommand;

// Each test starts from an empty 400x300 SWF 8 movie loaded by SetUp. Helpers feed key, text and
// edit-command events to the player's Interaction and read the outcome back through script
// objects, mostly the Selection global.
class KeyboardTest : public StageTest {
protected:
    // Selection is read from the globals only after Load. A test that loads another movie reads it
    // again, and WhoTakesPartInTheOrder calls SetUp once per case so each case starts on a fresh
    // stage.
    void SetUp() override {
        MovieBuilder movie(400, 300, 12, 1, 8);
        movie.ShowFrame();
        Load(movie);
        selection = machine.Global()->Get("Selection").GetObject();
        ASSERT_NE(selection, nullptr);
    }
    display::Interaction& Input() { return player.Input(); }
    // Returns a native function that does nothing and returns undefined. ButtonClip stores it as
    // onRelease, which is what makes an empty clip count as a button for the tab order.
    Value Nop() {
        return Value(machine.NewNative(
            [](Machine&, const Value&, std::span<const Value>) { return Value(); }));
    }
    // An empty clip at (x, y) pixels that acts as a button (it has onRelease).
    Object* ButtonClip(Object* parent, const std::string& name, int depth, int x, int y) {
        // The clip comes from a script createEmptyMovieClip call on `parent`, so _x and _y are
        // pixels relative to that parent.
        Object* clip = Call(parent, "createEmptyMovieClip", {Value(name), Value(depth)}).GetObject();
        clip->Set("_x", Value(x));
        clip->Set("_y", Value(y));
        clip->Set("onRelease", Nop());
        return clip;
    }
    // Makes a 100x20 px field through createTextField on the root. It only becomes editable once
    // its type is set to "input".
    Object* InputField(const std::string& name, int depth, int x = 0, int y = 0) {
        Call(Root(), "createTextField",
             {Value(name), Value(depth), Value(x), Value(y), Value(100), Value(20)});
        Object* field = Clip(name);
        field->Set("type", Value("input"));
        return field;
    }
    // Returns the focus as the text getFocus gives, a target path such as "_level0.holder.inner".
    // Tests compare these strings directly.
    std::string Focus() { return Text(Call(selection, "getFocus")); }
    // Shift goes down before Tab and comes up after it, so the player sees Shift held while Tab is
    // pressed and released. The 9 is the character passed with the Tab key-down.
    void Tab(bool shift = false) {
        if (shift) Input().KeyDown(KeyCode::Shift, 0);
        Input().KeyDown(KeyCode::Tab, 9);
        Input().KeyUp(KeyCode::Tab);
        if (shift) Input().KeyUp(KeyCode::Shift);
    }
    // The focus after each of `count` presses.
    std::vector<std::string> Tabs(int count, bool shift = false) {
        // Records the focus after each press, so a wrap shows up as a name that repeats, e.g.
        // "_level0.a" first and fifth.
        std::vector<std::string> seen;
        for (int i = 0; i < count; ++i) {
            Tab(shift);
            seen.push_back(Focus());
        }
        return seen;
    }
    void Type(const std::u16string& text) {
        // Each UTF-16 unit is sent as its own text input, with no key-down or key-up around it.
        for (char16_t c : text) Input().TextInput(c);
    }
    std::string FieldText(Object* field) { return Text(field->Get("text")); }

    Object* selection = nullptr;
};

TEST_F(KeyboardTest, AutomaticOrderFollowsSixYPlusXAndWraps) {
    // Keys 6y + x in pixels: c 6*10+100=160, a 6*20+0=120, d 6*0+300=300, b 6*30=180; e ties
    // with a (6*15+30=120) and comes later in the display list, so Tab never reaches it.
    ButtonClip(Root(), "a", 1, 0, 20);
    ButtonClip(Root(), "b", 2, 0, 30);
    ButtonClip(Root(), "c", 3, 100, 10);
    ButtonClip(Root(), "d", 4, 300, 0);
    // "e" at (30, 15) is a button like the others, yet it never appears in the expected order.
    ButtonClip(Root(), "e", 5, 30, 15);
    EXPECT_EQ(Tabs(5), (std::vector<std::string>{"_level0.a", "_level0.c", "_level0.b",
                                                 "_level0.d", "_level0.a"}));
    // Shift+Tab walks the same order backwards from "a", the focus left by the wrap: d, then b.
    EXPECT_EQ(Tabs(2, true), (std::vector<std::string>{"_level0.d", "_level0.b"}));
    // From an object outside the order Tab starts again at the first.
    ASSERT_TRUE(Call(selection, "setFocus", {Value("_level0.e")}).Boolean());
    EXPECT_EQ(Tabs(1), (std::vector<std::string>{"_level0.a"}));
}

TEST_F(KeyboardTest, WhoTakesPartInTheOrder) {
    struct Case {
        const char* what;
        void (*change)(KeyboardTest&, Object* inner, Object* holder, Object* plain);
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"clips acting as buttons, children after their parent, not plain clips",
         [](KeyboardTest&, Object*, Object*, Object*) {},
         {"_level0.holder", "_level0.holder.inner", "_level0.holder"}},
        {"tabEnabled true lets a plain clip in",
         [](KeyboardTest& t, Object*, Object*, Object* plain) { plain->Set("tabEnabled", Value(true)); (void)t; },
         {"_level0.holder", "_level0.holder.inner", "_level0.plain"}},
        {"tabEnabled false keeps a button clip out, not its children",
         [](KeyboardTest&, Object*, Object* holder, Object*) { holder->Set("tabEnabled", Value(false)); },
         {"_level0.holder.inner", "_level0.holder.inner", "_level0.holder.inner"}},
        {"tabChildren false hides the children",
         [](KeyboardTest&, Object*, Object* holder, Object*) { holder->Set("tabChildren", Value(false)); },
         {"_level0.holder", "_level0.holder", "_level0.holder"}},
        {"an invisible parent hides itself and its children",
         [](KeyboardTest&, Object*, Object* holder, Object* plain) {
             // Setting onPress, even to the number 0, is enough for the test to expect "plain" in
             // the order while the hidden holder drops out.
             holder->Set("_visible", Value(false));
             plain->Set("onPress", Value(0));
         },
         {"_level0.plain", "_level0.plain", "_level0.plain"}},
        {"with any tabIndex only indexed objects count, by index",
         [](KeyboardTest&, Object* inner, Object* holder, Object* plain) {
             plain->Set("tabEnabled", Value(true));
             plain->Set("tabIndex", Value(1));
             inner->Set("tabIndex", Value(2));
             (void)holder;
         },
         {"_level0.plain", "_level0.holder.inner", "_level0.plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Re-running SetUp loads a new movie, so clips and property changes from the previous case
        // are gone before these three are made.
        SetUp();
        Object* holder = ButtonClip(Root(), "holder", 1, 10, 10);
        Object* inner = ButtonClip(holder, "inner", 1, 0, 50);
        Object* plain = Call(Root(), "createEmptyMovieClip", {Value("plain"), Value(2)}).GetObject();
        plain->Set("_x", Value(200));
        plain->Set("_y", Value(200));
        // The case's change runs after all three clips exist and before any Tab, so it can touch
        // any of them.
        c.change(*this, inner, holder, plain);
        EXPECT_EQ(Tabs(3), c.order);
    }
}

TEST_F(KeyboardTest, TabRollsOverTheNewFocusBeforeTheFocusEvents) {
    Object* a = ButtonClip(Root(), "a", 1, 0, 0);
    Object* b = ButtonClip(Root(), "b", 2, 50, 0);
    auto recorder = [&](const std::string& label) {
        return Value(machine.NewNative([this, label](Machine&, const Value&, std::span<const Value>) {
            machine.Trace(label);
            return Value();
        }));
    };
    a->Set("onRollOver", recorder("a.rollOver"));
    a->Set("onRollOut", recorder("a.rollOut"));
    a->Set("onKillFocus", recorder("a.killFocus"));
    a->Set("onKeyUp", recorder("a.keyUp"));
    b->Set("onRollOver", recorder("b.rollOver"));
    b->Set("onSetFocus", recorder("b.setFocus"));
    b->Set("onKeyDown", recorder("b.keyDown"));
    b->Set("onKeyUp", recorder("b.keyUp"));
    // The first press moves the focus to "a". Its trace is cleared before its key-up, so the
    // expected list starts with that key-up reaching "a".
    Input().KeyDown(KeyCode::Tab, 9);
    traces.clear();
    Input().KeyUp(KeyCode::Tab);
    Input().KeyDown(KeyCode::Tab, 9);
    Input().KeyUp(KeyCode::Tab);
    // b has onKeyDown set, yet the expected list has no "b.keyDown": the Tab key-down that moves
    // the focus reaches neither clip, while the key-up reaches the new focus.
    EXPECT_EQ(traces, (std::vector<std::string>{"a.keyUp", "a.rollOut", "b.rollOver",
                                                "a.killFocus", "b.setFocus", "b.keyUp"}));
}

TEST_F(KeyboardTest, EnterAndSpacePressAFocusedButtonWhileTheFocusRectShows) {
    Object* a = ButtonClip(Root(), "a", 1, 10, 10);
    Call(a, "beginFill", {Value(0xFF0000)});
    Call(a, "moveTo", {Value(0), Value(0)});
    // Fills a 20x20 px square from the clip's origin, giving the clip an area at (10..30, 10..30)
    // px on the stage.
    for (auto [x, y] : {std::pair{20, 0}, {20, 20}, {0, 20}, {0, 0}}) {
        Call(a, "lineTo", {Value(x), Value(y)});
    }
    Call(a, "endFill");
    a->Set("onPress", Value(machine.NewNative([this](Machine&, const Value&, std::span<const Value>) {
        machine.Trace("press");
        return Value();
    })));
    a->Set("onRelease", Value(machine.NewNative([this](Machine&, const Value&, std::span<const Value>) {
        machine.Trace("release");
        return Value();
    })));
    Tab();
    Input().KeyDown(KeyCode::Enter, 13);
    Input().KeyDown(KeyCode::Space, ' ');
    // Any key other than Enter or Space leaves a focused button unpressed.
    Input().KeyDown('A', 'a');
    EXPECT_EQ(traces, (std::vector<std::string>{"press", "release", "press", "release"}));
    traces.clear();
    // With _focusrect false on the root, Enter no longer presses the focused button.
    Root()->Set("_focusrect", Value(false));
    Input().KeyDown(KeyCode::Enter, 13);
    EXPECT_TRUE(traces.empty());
    // A script's setFocus shows the rectangle too; a click hides it.
    Root()->Set("_focusrect", Value(true));
    // Clearing the focus first makes the next setFocus a real change of focus, so it shows the
    // rectangle again.
    ASSERT_TRUE(Call(selection, "setFocus", {Value::Null()}).Boolean());
    ASSERT_TRUE(Call(selection, "setFocus", {Value(a)}).Boolean());
    const std::optional<render::Rect> highlight = Input().FocusHighlight();
    ASSERT_TRUE(highlight.has_value());
    // The highlight is in twips: the square's left edge at 10 px is 200, its bottom at 30 px is
    // 600.
    EXPECT_EQ(highlight->xMin, 200);
    EXPECT_EQ(highlight->yMax, 600);
    Input().KeyDown(KeyCode::Space, ' ');
    EXPECT_EQ(traces, (std::vector<std::string>{"press", "release"}));
    // The click is at (390, 290) px, given in twips, well away from the button. It still hides the
    // highlight.
    Input().MouseDown({390 * 20, 290 * 20});
    EXPECT_FALSE(Input().FocusHighlight().has_value());
}

TEST_F(KeyboardTest, RestrictDecidesWhatGoesIn) {
    struct Case {
        std::string restrict;
        std::u16string typed;
        std::string text;
    };
    const Case cases[] = {
        {"a-z", u"abcABC012", "abcabc"},   // a refused letter goes in as its other case
        {"A-Z", u"abcABC", "ABCABC"},
        {"b-a", u"abAB", "bb"},            // a backwards range: its first character only
        {"-b", u"abc01", "abC01"},         // a range from U+0000
        {"a-b-A", u"abcAB-^", "abAb-"},    // after a range a dash starts from U+0000 again
        {"b-----", u"ab-", "b"},           // a trailing dash is ignored
        {"\\^a", u"a^b", "a^"},            // an escaped caret is a character
        {"^a\\-", u"ab-A", "AbA"},         // a leading caret allows all but what follows
        {"a^b^c", u"abcABC", "acac"},      // the carets switch back and forth
        {"a-zA-Z^bC", u"abcC", "aBcc"},    // the last entry that names a character decides
        {"\\\\", u"a\\", "\\"},
        {"a\\", u"ab", "a"},               // a trailing backslash escapes nothing
        {"\u03b1-\u03c9", u"\u03b4\u0394", "\u03b4"},  // no case change beyond ASCII
    };
    Object* field = InputField("t", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restrict);
        // Each case clears the text and refocuses the field, so typing starts from an empty field
        // with the new restrict in force.
        field->Set("text", Value(""));
        field->Set("restrict", Value(c.restrict));
        ASSERT_TRUE(Call(selection, "setFocus", {Value::Null()}).Boolean());
        ASSERT_TRUE(Call(selection, "setFocus", {Value(field)}).Boolean());
        Type(c.typed);
        EXPECT_EQ(FieldText(field), c.text);
    }
    // An empty restrict reads back as null, not as an empty string.
    field->Set("restrict", Value(""));
    EXPECT_TRUE(field->Get("restrict").IsNull());
}

TEST_F(KeyboardTest, TypingEditsAtTheCaretAndReports) {
    Object* field = InputField("t", 1);
    field->Set("variable", Value("bound"));
    field->Set("maxChars", Value(6));
    // Each change traces the field's text as onChanged sees it. The expected list shows which
    // steps change nothing: the fourth paste, "z" and Enter add no entry.
    field->Set("onChanged", Value(machine.NewNative(
                                [this](Machine& m, const Value&, std::span<const Value> args) {
                                    machine.Trace("changed " + m.ToString(args[0].GetObject()->Get("text")));
                                    return Value();
                                })));
    // With maxChars 6, the field takes at most six characters whether they are typed or pasted.
    ASSERT_TRUE(Call(selection, "setFocus", {Value(field)}).Boolean());
    struct Step {
        std::u16string typed;
        std::vector<TextCommand> commands;
        std::string text;
        int caret;
    };
    // Worked trace: after "aXbc" with the caret at 2, Backspace removes X (caret 1) and Delete
    // removes b, leaving "ac". Home then SelectEnd selects both characters, with the caret at 2,
    // and Cut moves "ac" to the clipboard. Three pastes make "acacac"; the fourth would exceed 6.
    const Step steps[] = {
        {u"abc", {}, "abc", 3},
        {u"", {TextCommand::Left, TextCommand::Left}, "abc", 1},
        {u"X", {}, "aXbc", 2},
        {u"", {TextCommand::Backspace, TextCommand::Delete}, "ac", 1},
        {u"", {TextCommand::Home, TextCommand::SelectEnd}, "ac", 2},
        {u"", {TextCommand::Cut}, "", 0},
        {u"", {TextCommand::Paste, TextCommand::Paste, TextCommand::Paste, TextCommand::Paste},
         "acacac", 6},                                   // maxChars stops the last paste
        {u"z", {TextCommand::Enter}, "acacac", 6},       // full; Enter only in multiline fields
        {u"", {TextCommand::SelectAll, TextCommand::Copy, TextCommand::End}, "acacac", 6},
    };
    for (const Step& step : steps) {
        Type(step.typed);
        for (TextCommand command : step.commands) Input().EditText(command);
        EXPECT_EQ(FieldText(field), step.text);
        // getCaretIndex is read through the script Selection object, so the caret the commands
        // move is also the one scripts see.
        EXPECT_EQ(machine.ToNumber(Call(selection, "getCaretIndex")), step.caret);
    }
    // The final SelectAll and Copy put all six characters on the clipboard, replacing the "ac"
    // left there by Cut.
    EXPECT_EQ(Input().ClipboardText(), u"acacac");
    // The field's variable "bound" lives on the root and follows every edit.
    EXPECT_EQ(Text(Root()->Get("bound")), "acacac");
    EXPECT_EQ(traces, (std::vector<std::string>{"changed a", "changed ab", "changed abc",
                                                "changed aXbc", "changed abc", "changed ac",
                                                "changed ", "changed ac", "changed acac",
                                                "changed acacac"}));
    // Making the field multiline and setting maxChars to null lifts both limits, so Enter now
    // inserts a carriage return and more text goes in.
    field->Set("multiline", Value(true));
    field->Set("maxChars", Value::Null());
    Input().EditText(TextCommand::Enter);
    Type(u"d");
    EXPECT_EQ(FieldText(field), "acacac\rd");
}

TEST_F(KeyboardTest, KeyPressHandlersTakeTheirCharacterFirst) {
    // A clip with on(keyPress "r") traces; the focused field gets the other characters.
    ActionBuilder handler = TraceText("key r");
    handler.End();
    swf::ClipActions actions;
    actions.allEvents = swf::ClipEvent::KeyPress;
    actions.records.push_back(swf::ClipActionRecord{swf::ClipEvent::KeyPress, 'r', handler.Bytes()});
    MovieBuilder movie(400, 300, 12, 1, 8);
    movie.Add(Sprite(1, {Show()}));
    swf::PlaceObject place = PlaceAt(1, 1, "k");
    place.clipActions = actions;
    movie.Add(place).ShowFrame();
    Load(movie);
    Object* field = InputField("t", 2);
    selection = machine.Global()->Get("Selection").GetObject();
    ASSERT_TRUE(Call(selection, "setFocus", {Value(field)}).Boolean());
    // The handler takes "r", so the field receives only the two a's, and the handler traces once.
    Type(u"ara");
    EXPECT_EQ(FieldText(field), "aa");
    EXPECT_EQ(traces, (std::vector<std::string>{"key r"}));
}

TEST_F(KeyboardTest, IsToggledCountsPresses) {
    Object* key = machine.Global()->Get("Key").GetObject();
    auto toggled = [&](int code) { return Call(key, "isToggled", {Value(code)}).Boolean(); };
    Input().KeyDown(KeyCode::CapsLock, 0);
    // A second key-down with no key-up between is a repeat, and the toggle count ignores it.
    Input().KeyDown(KeyCode::CapsLock, 0);  // a repeat changes nothing
    Input().KeyUp(KeyCode::CapsLock);
    EXPECT_TRUE(toggled(KeyCode::CapsLock));
    Input().KeyDown(KeyCode::CapsLock, 0);
    // Pressing CapsLock again turns the toggle off, already on key-down.
    EXPECT_FALSE(toggled(KeyCode::CapsLock));
    Input().MouseDown({0, 0});
    // A mouse press also counts as a press for code 1.
    EXPECT_TRUE(toggled(1));
}

}  // namespace
}  // namespace avm1_stage_test
