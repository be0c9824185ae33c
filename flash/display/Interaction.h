// The pointer and the keyboard as Flash Player hands them to ActionScript 1/2 movies. The host
// reports input in stage twips; each call runs the scripts it causes before it returns.
//
// Flash Player's order for one input event:
// 1. Every clip gets the broadcast clip event (onClipEvent mouseMove/mouseDown/mouseUp/keyDown/
//    keyUp, and the clip methods onMouseMove/onMouseDown/onMouseUp from SWF 6), newest clip
//    first, then the Mouse or Key object's listeners; those scripts run.
// 2. Then the object under the pointer is found again: the topmost enabled button, or clip acting
//    as a button (button event handlers), whose shapes (or hitArea) are under the pointer, within
//    masks; a clip acting as a button hides the buttons inside it. Its transitions (rollOver,
//    rollOut, press, release, releaseOutside, dragOver, dragOut) run the button's condition
//    actions, its sounds and its methods, or the clip's on(...) handlers and methods.
// 3. A key press runs the first button or clip handler for that key (on(keyPress ...)).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "flash/display/DisplayObject.h"
#include "flash/display/ScriptMachine.h"
#include "flash/render/Geometry.h"

namespace flash::display {

class Button;
class MoviePlayer;

// Flash's key codes for keys that are not characters (Key.LEFT ...), Windows virtual-key codes.
namespace KeyCode {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Alt = 18,
              CapsLock = 20, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35,
              Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
}  // namespace KeyCode

// The key code of a button's or clip's key press condition for a key (1 Left ... 19 Escape, or
// the character 32..126); 0 when the key has none.
int ButtonKeyCode(int keyCode, uint32_t character);

class Interaction {
public:
    explicit Interaction(MoviePlayer& player);
    ~Interaction();
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    // Forgets every pressed key, the pointer's targets and any drag (a movie loads or unloads).
    void Reset();

    void MouseMove(render::Point stage);
    void MouseDown(render::Point stage);
    void MouseUp(render::Point stage);
    void MouseWheel(render::Point stage, int delta);
    // `code` is Flash's key code (KeyCode, or the upper-case letter or digit); `character` the
    // character the key types (0 for none).
    void KeyDown(int code, uint32_t character);
    void KeyUp(int code);
    // A character typed (after its KeyDown): what Key.getAscii answers from now on; the focused
    // input text field takes it.
    void TextInput(uint32_t character);
    // An edit command for the focused input text field (the host's menu or shortcuts).
    void EditText(TextCommand command);
    // The player's own clipboard: what Copy and Cut put there and Paste takes.
    void SetClipboardText(std::u16string text) { clipboard_ = std::move(text); }
    const std::u16string& ClipboardText() const { return clipboard_; }

    // ---- the keyboard focus ----
    // The pointer's target follows the focus: `target` (a button or clip; null or anything else
    // leaves none) rolls over, the old target rolls out. The scripts are queued.
    void HoverFocus(DisplayObject* target);
    // The focus rectangle in stage twips: around the focused button (its hit area) or clip after
    // the keyboard or a script moved the focus there, while _focusrect allows it; none once the
    // pointer moved or pressed.
    std::optional<render::Rect> FocusHighlight() const;

    // ---- what scripts read ----
    render::Point MousePosition() const { return mouse_; }
    bool MouseButtonDown() const { return buttonDown_; }
    bool KeyIsDown(int code) const;
    // Key.isToggled: whether the key (or the left mouse button, code 1) was pressed an odd
    // number of times (Caps Lock on).
    bool KeyIsToggled(int code) const;
    int LastKeyCode() const { return lastCode_; }
    uint32_t LastCharacter() const { return lastCharacter_; }
    // The hand cursor: the pointer is over an enabled button or clip acting as one that wants it.
    bool WantsHandCursor() const;
    // The object the pointer acts on now, if any.
    DisplayObject* Hovered() const { return hovered_.lock().get(); }

    // ---- startDrag / stopDrag / _droptarget ----
    // `bounds` limits the object's position in its parent's twips.
    void StartDrag(DisplayObject& object, bool lockCenter, std::optional<render::Rect> bounds);
    void StopDrag();
    DisplayObject* Dragged() const { return drag_.object.lock().get(); }
    // _droptarget of an object: what lay under the pointer when it was last dragged; null
    // for objects never dragged.
    DisplayObject* DropTargetOf(const DisplayObject& object) const;
    // The topmost visible shape, text or bitmap under `stage`, outside `excluded`, as its
    // scriptable container (the object _droptarget names); null when none.
    DisplayObject* ObjectUnder(render::Point stage, const DisplayObject* excluded) const;

private:
    struct Drag {
        std::weak_ptr<DisplayObject> object;
        render::Point offset;  // object position minus pointer, in the parent's twips
        std::optional<render::Rect> bounds;
    };

    // The object the pointer acts on at `stage`.
    DisplayObject* Pick(render::Point stage);
    DisplayObject* PickIn(DisplayObject& object, render::Point local, render::Point stage);
    Interactivity InteractivityOf(DisplayObject& object);
    // Step 1 for every clip, then the listeners.
    void BroadcastToClips(ClipEventKind event);
    void Listeners(ListenerEvent event, double argument = 0);
    // Step 2 after the pointer moved or a button changed.
    void UpdateTargets();
    // The pointer's target becomes `target`: the old one rolls out, the new one rolls over.
    void Hover(DisplayObject* target);
    // A transition of the target: condition actions, sounds, state and methods (queued).
    void Transition(DisplayObject& target, ClipEventKind event);
    bool RunKeyPress(DisplayObject& object, int buttonKey);
    void FollowDrag();
    // The focused button or clip while the keyboard holds it (the focus rectangle's object:
    // it hears keys through its methods); the pointer moving or pressing ends the hold.
    DisplayObject* FocusedButtonOrClip();
    void ClearHighlight();
    // Enter or Space on the focused button or clip: a press and a release.
    void PressFocused(DisplayObject& focus);
    // The keys that move the caret or edit the focused text field; false for other keys.
    bool EditKey(int code);

    MoviePlayer& player_;
    render::Point mouse_;
    bool buttonDown_ = false;
    std::weak_ptr<DisplayObject> hovered_;
    // The object pressed while the button is down, and whether the pointer is still on it.
    std::weak_ptr<DisplayObject> pressed_;
    bool pressedOver_ = false;
    static constexpr size_t kLeftButton = 1;
    std::array<bool, 256> keys_{};
    std::array<bool, 256> toggled_{};
    int lastCode_ = 0;
    uint32_t lastCharacter_ = 0;
    Drag drag_;
    std::weak_ptr<DisplayObject> dropOwner_;
    std::weak_ptr<DisplayObject> dropTarget_;
    std::u16string clipboard_;
    // The button or clip that shows the focus rectangle.
    std::weak_ptr<DisplayObject> highlight_;
};

}  // namespace flash::display
