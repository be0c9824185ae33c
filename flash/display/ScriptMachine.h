// The seam between the display library and a script machine. The player hands every script it
// meets to the machine it was given; the machine reaches back into clips through the display
// library's own classes. The display library never depends on a machine's library: a machine
// (flash/avm1) is built on top of the display library and given to the player by whoever
// assembles one (the control). Without one, the player runs the timeline subset of
// FrameActions.h.
//
// Flash Player's order, which the player keeps and a machine relies on:
// - Every movie frame the clips run newest first (the main timeline last). A clip first sends its
//   event, load on its first frame and enterFrame afterwards, then plays its timeline.
// - What a frame produces is queued and run after every clip has advanced: initialize events
//   first, then constructions, then everything else (frame actions, clip events, event methods)
//   in the order it was queued. Scripts of a clip that left the stage are dropped, unload events
//   excepted.
// - A clip placed by a timeline is named ("instanceN" when the placement gives no name), queues
//   its construction and runs its first frame at once.
// - A clip taken off the stage unloads its children first, then itself. A clip removed by its
//   timeline or a script that has unload handlers (clip events or an onUnload method, its own or
//   a descendant's) is moved to a negative depth and taken off only at the start of the next
//   frame; its unload events are queued at once and nothing else it queued runs.
// - After the queue has run, the machine ends the frame (AfterFrame): timers, limits, collection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace flash::display {

class MovieClip;
class DisplayObject;
class MoviePlayer;

// The events a clip receives, as the methods of its script object name them.
enum class ClipEventKind : uint8_t {
    Load,
    EnterFrame,
    Unload,
    // Sent to every clip when the mouse or a key does something (Interaction.h).
    MouseDown,
    MouseUp,
    MouseMove,
    KeyDown,
    KeyUp,
    // Sent to the button or clip the pointer acts on (buttons get the method only; their
    // condition actions are the player's business).
    Press,
    Release,
    ReleaseOutside,
    RollOver,
    RollOut,
    DragOver,
    DragOut,
    // Focus moved to or away from a button, clip or text field.
    SetFocus,
    KillFocus,
};

// The listeners of the Mouse and Key objects.
enum class ListenerEvent : uint8_t { MouseDown, MouseUp, MouseMove, MouseWheel, KeyDown, KeyUp };

// How a button or clip takes the pointer, as its script properties say.
struct Interactivity {
    // A clip with button event methods acts as a button (buttons always do).
    bool buttonMode = false;
    bool enabled = true;
    bool handCursor = true;
    bool trackAsMenu = false;
    // hitArea: the object whose shapes catch the pointer for the clip; null: the clip's own.
    DisplayObject* hitArea = nullptr;
};

// What the keyboard (and the host's edit commands) does to the focused input text field besides
// typing characters. The Select... commands move the caret while keeping the selection's anchor.
enum class TextCommand : uint8_t {
    Left, Right, Up, Down, Home, End,
    SelectLeft, SelectRight, SelectUp, SelectDown, SelectHome, SelectEnd,
    Backspace, Delete, Enter, SelectAll, Copy, Cut, Paste,
};

class ScriptMachine {
public:
    virtual ~ScriptMachine() = default;

    // A block of actions for `clip`: a frame's DoAction, an onClipEvent block, an init action.
    virtual void RunFrameActions(MoviePlayer& player, MovieClip& clip,
                                 std::span<const uint8_t> code) = 0;

    // False for the timeline subset: the player then queues no clip events, no constructions
    // and no init actions.
    virtual bool RunsClipEvents() const { return false; }
    // The event method of a clip's or button's script object (onLoad, onEnterFrame, onPress
    // ...), when the object has one.
    virtual void RunEventMethod(MoviePlayer&, DisplayObject&, ClipEventKind) {}
    // Whether and how a button or clip takes the pointer (properties of its script object).
    virtual Interactivity InteractivityOf(MoviePlayer&, DisplayObject&) { return {}; }
    // Calls the Mouse or Key object's listeners (onMouseWheel gets `argument`, the wheel delta).
    virtual void Broadcast(MoviePlayer&, ListenerEvent, double argument) { (void)argument; }
    // Whether a clip's script object has an onUnload method: a clip with one (or with an unload
    // clip event, or with such a descendant) leaves the stage only at the next frame.
    virtual bool HasUnloadMethod(MoviePlayer&, MovieClip&) { return false; }
    // A clip's construction: its registered class (Object.registerClass) and its
    // onClipEvent(construct) blocks.
    virtual void Construct(MoviePlayer&, MovieClip&,
                           std::span<const std::span<const uint8_t>> constructEvents) {
        (void)constructEvents;
    }

    // A movie was loaded (before its first frame) or is about to be unloaded.
    virtual void MovieLoaded(MoviePlayer&) {}
    virtual void MovieUnloading(MoviePlayer&) {}
    // The end of a movie frame, after its queue ran.
    virtual void AfterFrame(MoviePlayer&) {}
    // A text field was placed on the stage (by its timeline or a script); one bound to a
    // variable may set it.
    virtual void TextFieldPlaced(MoviePlayer&, DisplayObject& /*field*/) {}
    // The mouse button went down on `pressed` (the button or clip it presses) or, when it
    // presses none, on `under` (the topmost scriptable object under the pointer); either may be
    // null. The keyboard focus follows the click.
    virtual void MouseFocus(MoviePlayer&, DisplayObject* /*pressed*/, DisplayObject* /*under*/) {}
    // The button, clip or text field that has the keyboard focus; null when none.
    virtual DisplayObject* KeyboardFocus(MoviePlayer&) { return nullptr; }
    // Tab (Shift+Tab when `reverse`) gives the focus to the next (previous) object of the tab
    // order.
    virtual void TabFocus(MoviePlayer&, bool /*reverse*/) {}
    // Whether the focused object shows the focus rectangle (_focusrect); Enter and Space act on
    // a focused button or clip only then.
    virtual bool FocusRectShown(MoviePlayer&) { return false; }
    // A character typed into the focused input text field; false when no field takes it.
    virtual bool TypeCharacter(MoviePlayer&, uint32_t /*character*/) { return false; }
    // A command for the focused input text field; `clipboard` is the player's clipboard text
    // (UTF-16) that Copy and Cut fill and Paste reads. False when no field takes it.
    virtual bool EditFocusedText(MoviePlayer&, TextCommand, std::u16string& /*clipboard*/) {
        return false;
    }
};

// The machine the display library carries: stop, play, the gotos and tellTarget.
ScriptMachine& TimelineActions();

}  // namespace flash::display
