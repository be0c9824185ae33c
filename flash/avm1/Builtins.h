// The built-in classes and global functions, each installed on the machine's global object by
// its own file. The machine installs them in this order when it starts and after every reset.
#pragma once

#include <span>
#include <string_view>

#include "flash/avm1/Value.h"

namespace flash::avm1 {

class Machine;
class Object;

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
// XMLNode and XML (XML.cpp); InstallErrorAndGlobals installs them.
void InstallXml(Machine& machine);
// flash.geom: Point, Rectangle, Matrix (Geom.cpp); InstallErrorAndGlobals installs them.
void InstallGeom(Machine& machine);
void InstallColorTransform(Machine& machine);
// System (capabilities, security, IME), Mouse and Key (System.cpp).
void InstallSystemMouseKey(Machine& machine);
// Selection (Selection.cpp); InstallSystemMouseKey installs it.
void InstallSelection(Machine& machine);
void InstallContextMenu(Machine& machine);
// flash.geom.Transform and Color (Transform.cpp); InstallErrorAndGlobals installs them.
void InstallTransform(Machine& machine);
// MovieClip.prototype.transform; after InstallDisplayClasses.
void InstallClipTransform(Machine& machine);
// The drawing methods of MovieClip.prototype (ClipDrawing.cpp); after InstallDisplayClasses.
void InstallClipDrawing(Machine& machine);
// The package object at a dotted path from _global ("flash.geom"), made (DontEnum) where absent.
Object* PackageObject(Machine& machine, std::string_view path);
// TextField, TextFormat and MovieClip.prototype.createTextField (TextField.cpp); after the
// MovieClip class, InstallDisplayClasses installs them.
void InstallTextField(Machine& machine);
// MovieClip, Button, TextField, Stage-side globals (getTimer on the player's clock, _quality).
void InstallDisplayClasses(Machine& machine);
// LoadVars and MovieClipLoader (Loading.cpp).
void InstallLoading(Machine& machine);
// Sound, BitmapData and the filters (Sound.cpp and the media files); last, after every other
// class. Hides the flash package from movies before SWF 8.
void InstallMedia(Machine& machine);
// Camera, Microphone, Video, XMLSocket and flash.external.ExternalInterface as Flash Player shows
// them without devices, a network or a container (OfflineClasses.cpp); before InstallMedia.
void InstallOfflineClasses(Machine& machine);
// ASnative and the built-ins it reaches by number (NativeTable.cpp); after every other class.
void InstallNativeTable(Machine& machine);

// AsBroadcaster for the other parts (Mouse, Key, Stage, Selection and the like): gives `object`
// an empty `_listeners` array and the shared addListener, removeListener and broadcastMessage.
// Needs InstallErrorAndGlobals to have run.
void InitializeBroadcaster(Machine& machine, Object* object);
// Calls the method `name` on every listener in `object._listeners`, in order, with `args`;
// false when there is no listener array or it is empty.
bool BroadcastMessage(Machine& machine, Object* object, std::string_view name,
                      std::span<const Value> args);

}  // namespace flash::avm1
