// The keyboard focus as the machine keeps it (Stage::focus): what Selection, the tab order
// (KeyboardFocus.cpp) and typing into input text fields (TextTyping.cpp) share.
#pragma once

#include <cstdint>
#include <string>

namespace flash::display {
class DisplayObject;
class EditTextObject;
}  // namespace flash::display

namespace flash::avm1 {

class Machine;

// Who moves the focus. A script's Selection.setFocus also moves the pointer's target to the new
// object (its rollOver and the old target's rollOut are queued); Tab has moved it already and a
// click leaves it to the pointer.
enum class FocusCause : uint8_t { Script, Tab, Mouse };

// The focused object; one that left the stage loses the focus here (its listeners hear it).
display::DisplayObject* FocusedObject(Machine& m);
// Gives the focus to `next` (null: nobody) with Flash Player's events: the old object's
// onKillFocus, the new one's onSetFocus, the Selection listeners' onSetFocus; a text field that
// keeps the focus after them selects all its text.
void SetKeyboardFocus(Machine& m, display::DisplayObject* next, FocusCause cause);

// The focused input text field while it shows its selection; null otherwise.
display::EditTextObject* FocusedInputField(Machine& m);

// TextField.restrict: whether `restrict` lets `character` into a field, and the character it
// goes in as (a letter may change case to fit); 0 when refused.
uint32_t RestrictedCharacter(std::u32string_view restrict, uint32_t character);

}  // namespace flash::avm1
