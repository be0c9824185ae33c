// The built-in classes and global functions, each installed on the machine's global object by
// its own file. The machine installs them in this order when it starts and after every reset.
#pragma once

namespace flash::avm1 {

class Machine;

// Object, Function, ASSetPropFlags, the global object's own functions (Object.cpp, Globals.cpp).
void InstallObjectAndFunction(Machine& machine);
// Array, String, Number, Boolean, Math, Date, Error, parseInt, parseFloat, isNaN, isFinite,
// escape, unescape, AsBroadcaster, setInterval, setTimeout and their clears.
void InstallArray(Machine& machine);
void InstallString(Machine& machine);
void InstallNumberAndBoolean(Machine& machine);
void InstallMath(Machine& machine);
void InstallDate(Machine& machine);
void InstallErrorAndGlobals(Machine& machine);
// MovieClip, Button, TextField, Stage-side globals (getTimer on the player's clock, _quality).
void InstallDisplayClasses(Machine& machine);

}  // namespace flash::avm1
