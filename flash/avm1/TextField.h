// Text fields as scripts see them (TextField.cpp): the TextField class, TextFormat objects,
// MovieClip.createTextField, and the binding of fields to timeline variables (a DefineEditText's
// VariableName).
#pragma once

namespace flash::avm1 {

class Machine;
}  // namespace flash::avm1

namespace flash::display {
class EditTextObject;
}  // namespace flash::display

namespace flash::avm1 {

// Shows in every field bound to a variable the variable's current value; a variable that does
// not exist yet is made with the field's text. Runs after each frame's scripts.
void UpdateBoundFields(Machine& machine);

// The user changed a field's text (typing, pasting): the bound variable follows.
void FieldTextEdited(Machine& machine, display::EditTextObject& field);

// TextSnapshot and MovieClip.prototype.getTextSnapshot (TextSnapshot.cpp); InstallTextField
// installs them.
void InstallTextSnapshot(Machine& machine);

}  // namespace flash::avm1
