// Selection: the keyboard focus and the selection of the focused text field.
//
// Flash Player's rules: setFocus takes a clip, button or text field (or its target path) and
// answers true, or null/undefined to take the focus away (true); anything else answers false and
// changes nothing. A change runs, in order, the old object's onKillFocus(new), the new object's
// onSetFocus(old) and the listeners' onSetFocus(old, new), at once. A text field that gains the
// focus selects all its text once those have run, so the indices read -1 inside the handlers.
// The indices read -1 unless the focus is a selectable text field.
//
// Buttons and text fields can always have the focus; a clip (other than a level's main
// timeline) when its focusEnabled is true or while it acts as a button.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Focus.h"
#include "flash/avm1/Function.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Stage.h"
#include "flash/display/DisplayText.h"
#include "flash/display/Interaction.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {
namespace {

constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

bool Focusable(Machine& m, display::DisplayObject& object) {
    if (!object.AsMovieClip()) return true;
    if (!object.Parent()) return false;  // a level's main timeline
    Object* script = m.GetStage().ObjectOf(object);
    if (!script) return false;
    return m.ToBoolean(script->Get("focusEnabled")) ||
           m.GetStage().InteractivityOf(object).buttonMode;
}

}  // namespace

// The focused object. One that has left the stage loses the focus when next asked for: the
// listeners hear onSetFocus(it, null) first.
display::DisplayObject* FocusedObject(Machine& m) {
    Stage& stage = m.GetStage();
    std::shared_ptr<display::DisplayObject> object = stage.focus.lock();
    if (!object || object->OnStage()) return object.get();
    stage.focus.reset();
    stage.focusSelection = false;
    if (Object* selection = m.Global()->Get("Selection").GetObject()) {
        // The object is gone: the listeners get the path it had.
        const Value args[] = {Value(stage.focusPath), Value::Null()};
        BroadcastMessage(m, selection, "onSetFocus", args);
    }
    return nullptr;
}

namespace {

display::DisplayObject* Focused(Machine& m) { return FocusedObject(m); }

// The focused text field while it shows a selection; null otherwise.
display::EditTextObject* SelectionField(Machine& m) {
    Stage& stage = m.GetStage();
    if (!stage.focusSelection) return nullptr;
    auto* field = dynamic_cast<display::EditTextObject*>(Focused(m));
    return field && field->Field().Selectable() ? field : nullptr;
}

Value FocusValue(Machine& m, display::DisplayObject* object) {
    if (!object) return Value::Null();
    Object* script = m.GetStage().ObjectOf(*object);
    std::string path;
    if (script && script->TargetPath(path) && !path.empty()) return Value(path);
    return Value::Null();
}

}  // namespace

void SetKeyboardFocus(Machine& m, display::DisplayObject* next, FocusCause cause) {
    Stage& stage = m.GetStage();
    display::DisplayObject* current = Focused(m);
    std::shared_ptr<display::DisplayObject> old =
        current ? current->shared_from_this() : std::shared_ptr<display::DisplayObject>();
    if (cause == FocusCause::Script) {
        if (display::MoviePlayer* player = m.Player()) player->Input().HoverFocus(next);
    }
    if (old.get() == next) return;
    stage.focus = next ? next->weak_from_this() : std::weak_ptr<display::DisplayObject>();
    stage.focusPath = next ? Stage::DotPath(*next) : std::string();
    stage.focusSelection = false;
    const Value oldValue = old ? Value(m.GetStage().ObjectOf(*old)) : Value::Null();
    const Value newValue = next ? Value(m.GetStage().ObjectOf(*next)) : Value::Null();
    if (old && oldValue.IsObject()) {
        const Value args[] = {newValue};
        m.CallMethod(oldValue, "onKillFocus", args);
    }
    if (next && newValue.IsObject()) {
        const Value args[] = {oldValue};
        m.CallMethod(newValue, "onSetFocus", args);
    }
    if (Object* selection = m.Global()->Get("Selection").GetObject()) {
        const Value args[] = {oldValue, newValue};
        BroadcastMessage(m, selection, "onSetFocus", args);
    }
    // The handlers may have moved the focus again; only the object still focused selects.
    if (auto* field = dynamic_cast<display::EditTextObject*>(Focused(m)); field && field == next) {
        stage.focusSelection = true;
        stage.caretAtBegin = false;
        field->Field().SetSelection(0, field->Field().Units().size());
    }
}

namespace {

Value SetFocusMethod(Machine& m, const Value&, std::span<const Value> args) {
    const Value& target = Arg(args, 0);
    if (target.IsUndefined() || target.IsNull()) {
        SetKeyboardFocus(m, nullptr, FocusCause::Script);
        return Value(true);
    }
    display::DisplayObject* object = nullptr;
    if (target.IsString()) {
        object = m.GetStage().Resolve(nullptr, target.String());
    } else if (target.IsObject()) {
        object = target.GetObject()->AsDisplayObject();
    }
    if (!object || !m.GetStage().ObjectOf(*object) || !Focusable(m, *object)) return Value(false);
    SetKeyboardFocus(m, object, FocusCause::Script);
    return Value(true);
}

enum class Index { Begin, End, Caret };

Value IndexOf(Machine& m, Index which) {
    display::EditTextObject* field = SelectionField(m);
    if (!field) return Value(-1);
    const display::EditText& edit = field->Field();
    const size_t begin = edit.SelectionBegin(), end = edit.SelectionEnd();
    switch (which) {
        case Index::Begin: return Value(double(begin));
        case Index::End: return Value(double(end));
        case Index::Caret: return Value(double(m.GetStage().caretAtBegin ? begin : end));
    }
    return Value(-1);
}

// An index argument: NaN and negatives give 0, clamped to the text.
size_t Position(Machine& m, const Value& value, size_t length) {
    const double number = m.ToNumber(value);
    if (!(number > 0)) return 0;
    return number >= double(length) ? length : size_t(number);
}

Value SetSelectionMethod(Machine& m, const Value&, std::span<const Value> args) {
    display::EditTextObject* field = SelectionField(m);
    if (!field || args.empty()) return Value();
    display::EditText& edit = field->Field();
    const size_t length = edit.Units().size();
    const size_t from = Position(m, args[0], length);
    const size_t to = args.size() > 1 ? Position(m, args[1], length) : length;
    edit.SetSelection(std::min(from, to), std::max(from, to));
    m.GetStage().caretAtBegin = to < from;
    return Value();
}

}  // namespace

// A click gives the focus to the text field it lands on when that is selectable or editable;
// any other click (on a button, a clip acting as one, or nothing) takes the focus away.
void Machine::MouseFocus(display::MoviePlayer& player, display::DisplayObject* pressed,
                         display::DisplayObject* under) {
    AttachPlayer(player);
    display::DisplayObject* next = nullptr;
    if (auto* field = pressed ? nullptr : dynamic_cast<display::EditTextObject*>(under)) {
        if (field->Field().Selectable() || field->Field().Editable()) next = field;
    }
    SetKeyboardFocus(*this, next, FocusCause::Mouse);
}

void InstallSelection(Machine& machine) {
    Object* selection = machine.NewObject();
    InitializeBroadcaster(machine, selection);
    selection->DefineNative(
        "getFocus",
        [](Machine& m, const Value&, std::span<const Value>) { return FocusValue(m, Focused(m)); },
        kMethod);
    selection->DefineNative("setFocus", SetFocusMethod, kMethod);
    selection->DefineNative(
        "getBeginIndex",
        [](Machine& m, const Value&, std::span<const Value>) { return IndexOf(m, Index::Begin); },
        kMethod);
    selection->DefineNative(
        "getEndIndex",
        [](Machine& m, const Value&, std::span<const Value>) { return IndexOf(m, Index::End); },
        kMethod);
    selection->DefineNative(
        "getCaretIndex",
        [](Machine& m, const Value&, std::span<const Value>) { return IndexOf(m, Index::Caret); },
        kMethod);
    selection->DefineNative("setSelection", SetSelectionMethod, kMethod);
    machine.Global()->Define("Selection", Value(selection), PropFlag::DontEnum);
}

}  // namespace flash::avm1
