/*
 * Turns pointer and keyboard input into button and clip events. Mouse handlers store the stage
 * point, broadcast the raw event to every clip and to listeners, and run their actions. They then
 * Pick the topmost button or button-mode clip and drive Transition, which queues a Button's
 * condition actions in its parent, starts its sound, sets its state, and sends the object event.
 * Hovered, pressed, highlighted, dragged and drop-target objects are held as weak pointers and
 * checked against the stage before use. Key handlers run key press actions and pass focus, Tab and
 * text editing to the player's ScriptMachine.
 */
#include "flash/display/Interaction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "flash/display/Button.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"
#include "flash/render/HitTest.h"
#include "flash/swf/Types.h"

namespace flash::display {

namespace {

// Clip events that make a clip with onClipEvent handlers act as a button in InteractivityOf.
constexpr uint32_t kClipButtonEvents = swf::ClipEvent::Press | swf::ClipEvent::Release |
                                       swf::ClipEvent::ReleaseOutside | swf::ClipEvent::RollOver |
                                       swf::ClipEvent::RollOut | swf::ClipEvent::DragOver |
                                       swf::ClipEvent::DragOut;

// The condition a button transition runs, for a push button and for a menu item.
uint16_t ButtonCondition(ClipEventKind event, bool menu) {
    using namespace swf::ButtonCondition;
    // A menu item uses the Idle and OverDown conditions where a push button uses OutDown: for a
    // menu, a release outside or a drag out goes straight to idle, and a drag over starts from
    // idle. Events with no condition give 0, which Transition treats as nothing to run.
    switch (event) {
        case ClipEventKind::RollOver:
            return IdleToOverUp;
        case ClipEventKind::RollOut:
            return OverUpToIdle;
        case ClipEventKind::Press:
            return OverUpToOverDown;
        case ClipEventKind::Release:
            return OverDownToOverUp;
        case ClipEventKind::ReleaseOutside:
            return menu ? OverDownToIdle : OutDownToIdle;
        case ClipEventKind::DragOut:
            return menu ? OverDownToIdle : OverDownToOutDown;
        case ClipEventKind::DragOver:
            return menu ? IdleToOverDown : OutDownToOverDown;
        default:
            return 0;
    }
}

// DefineButtonSound's slots: OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp.
int SoundSlot(ClipEventKind event) {
    // -1 means the event has no sound slot; Press, for example, uses slot 2.
    switch (event) {
        case ClipEventKind::RollOut:
            return 0;
        case ClipEventKind::RollOver:
            return 1;
        case ClipEventKind::Press:
            return 2;
        case ClipEventKind::Release:
            return 3;
        default:
            return -1;
    }
}

// The state a button shows after a transition.
ButtonState StateAfter(ClipEventKind event, bool menu) {
    // A push button dragged out shows Over, while a menu item shows Up. ReleaseOutside, RollOut
    // and every other event end at Up.
    switch (event) {
        case ClipEventKind::RollOver:
        case ClipEventKind::Release:
            return ButtonState::Over;
        case ClipEventKind::Press:
        case ClipEventKind::DragOver:
            return ButtonState::Down;
        case ClipEventKind::DragOut:
            return menu ? ButtonState::Up : ButtonState::Over;
        default:
            return ButtonState::Up;
    }
}

// Only clips and buttons have child lists; null marks any other object, which ObjectUnder then
// treats as a leaf.
const std::map<int, DisplayObjectPtr>* ChildrenOf(const DisplayObject& object) {
    if (const auto* clip = dynamic_cast<const MovieClip*>(&object)) return &clip->Children();
    if (const auto* button = dynamic_cast<const Button*>(&object)) return &button->Children();
    return nullptr;
}

// Whether `child` (of a container whose list is `children`) is inside the masks that apply to
// it at `local` (the container's twips) and `stage`.
bool InsideMasks(const std::map<int, DisplayObjectPtr>& children, const DisplayObject& child,
                 render::Point local, render::Point stage) {
    // Children are ordered by depth, so the loop looks only at objects below child. A mask covers
    // child when its ClipDepth reaches child's depth, and local, mapped into the mask's own space,
    // must then hit it. For example, a mask at depth 2 with clip depth 5 covers children at depths
    // 3 to 5. A mask with a singular matrix shuts the child out.
    for (const auto& [depth, mask] : children) {
        if (depth >= child.Depth()) break;
        if (mask->ClipDepth() < child.Depth()) continue;
        const render::Matrix& m = mask->Matrix();
        if (!m.Invertible() || !mask->HitTest(m.Inverted().Apply(local))) return false;
    }
    // A script mask is tested at the stage point, independent of the container's timeline masks.
    if (const DisplayObject* scriptMask = child.ScriptMask()) {
        if (!scriptMask->HitTestStage(stage, false)) return false;
    }
    return true;
}

}  // namespace

// Maps keys to the button key codes used by key press conditions. Any other key gives its
// character when that is printable ASCII (32 to 126), else 0. KeyDown passes character 0, so there
// only the listed keys count.
int ButtonKeyCode(int keyCode, uint32_t character) {
    switch (keyCode) {
        case KeyCode::Left:
            return 1;
        case KeyCode::Right:
            return 2;
        case KeyCode::Home:
            return 3;
        case KeyCode::End:
            return 4;
        case KeyCode::Insert:
            return 5;
        case KeyCode::Delete:
            return 6;
        case KeyCode::Backspace:
            return 8;
        case KeyCode::Enter:
            return 13;
        case KeyCode::Up:
            return 14;
        case KeyCode::Down:
            return 15;
        case KeyCode::PageUp:
            return 16;
        case KeyCode::PageDown:
            return 17;
        case KeyCode::Tab:
            return 18;
        case KeyCode::Escape:
            return 19;
        default:
            break;
    }
    return character >= 32 && character <= 126 ? int(character) : 0;
}

Interaction::Interaction(MoviePlayer& player) : player_(player) {}
Interaction::~Interaction() = default;

// Forgets all pointer, key, highlight, drag and drop state without sending any roll-out or release
// events.
void Interaction::Reset() {
    buttonDown_ = false;
    hovered_.reset();
    pressed_.reset();
    pressedOver_ = false;
    keys_.fill(false);
    toggled_.fill(false);
    highlight_.reset();
    lastCode_ = 0;
    lastCharacter_ = 0;
    drag_ = Drag{};
    dropOwner_.reset();
    dropTarget_.reset();
}

// Codes outside the table read as up instead of failing.
bool Interaction::KeyIsDown(int code) const {
    return code >= 0 && code < int(keys_.size()) && keys_[size_t(code)];
}

bool Interaction::KeyIsToggled(int code) const {
    return code >= 0 && code < int(toggled_.size()) && toggled_[size_t(code)];
}

// Starts from what the script machine reports, then forces buttonMode on for every Button. A clip
// gets it too when it has button-like clip events and the movie is SWF 5 or later.
Interactivity Interaction::InteractivityOf(DisplayObject& object) {
    Interactivity info = player_.Scripts().InteractivityOf(player_, object);
    if (dynamic_cast<Button*>(&object)) {
        info.buttonMode = true;
    } else if (MovieClip* clip = object.AsMovieClip()) {
        const swf::ClipActions* actions = clip->ClipActions();
        if (actions && (actions->allEvents & kClipButtonEvents) && player_.SwfVersion() >= 5) {
            info.buttonMode = true;
        }
    }
    return info;
}

// Returns the deepest interactive object at local (in object's own twips), searching topmost
// children first. A button's own button and clip children win over the button itself. A
// button-mode clip other than the root wins over its children, and tests its hitArea at the stage
// point when it has one. Masks and script masks are never picked, and only buttons and clips are
// searched.
DisplayObject* Interaction::PickIn(DisplayObject& object, render::Point local, render::Point stage) {
    if (!object.Visible() || object.PendingRemoval()) return nullptr;
    if (auto* button = dynamic_cast<Button*>(&object)) {
        // What the button shows may hold buttons and clips of its own: they come first.
        const auto& children = button->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            DisplayObject& child = *it->second;
            if (!dynamic_cast<Button*>(&child) && !child.AsMovieClip()) continue;
            const render::Matrix& matrix = child.Matrix();
            if (!matrix.Invertible()) continue;
            // Each child gets local mapped through its inverted matrix, so nested objects see
            // their own coordinates while stage stays fixed for hitArea and mask tests.
            if (DisplayObject* found = PickIn(child, matrix.Inverted().Apply(local), stage)) {
                return found;
            }
        }
        const Interactivity info = InteractivityOf(object);
        // A disabled button is not picked itself, though its children may be.
        return info.enabled && object.HitTest(local) ? &object : nullptr;
    }
    MovieClip* clip = object.AsMovieClip();
    if (!clip) return nullptr;
    // The root never acts as a button itself; only its children are searched.
    if (clip != player_.Root()) {
        const Interactivity info = InteractivityOf(*clip);
        if (info.buttonMode && info.enabled) {
            const bool hit = info.hitArea ? info.hitArea->HitTestStage(stage, false)
                                          : clip->HitTest(local);
            if (hit) return clip;
        }
    }
    const auto& children = clip->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        DisplayObject& child = *it->second;
        if (child.ClipDepth() > 0 || child.IsScriptMask()) continue;
        if (!dynamic_cast<Button*>(&child) && !child.AsMovieClip()) continue;
        const render::Matrix& matrix = child.Matrix();
        if (!matrix.Invertible()) continue;
        // A child outside the masks that cover it cannot be picked, even where its shape lies
        // under the pointer.
        if (!InsideMasks(children, child, local, stage)) continue;
        if (DisplayObject* found = PickIn(child, matrix.Inverted().Apply(local), stage)) {
            return found;
        }
    }
    return nullptr;
}

// Maps the stage point into the root's space first; a singular root matrix picks nothing.
DisplayObject* Interaction::Pick(render::Point stage) {
    MovieClip* root = player_.Root();
    if (!root) return nullptr;
    const render::Matrix& matrix = root->Matrix();
    if (!matrix.Invertible()) return nullptr;
    return PickIn(*root, matrix.Inverted().Apply(stage), stage);
}

// Unlike PickIn, this hits any drawn leaf, not only buttons and clips, and skips excluded (such as
// the dragged clip itself). The hit is then walked up to the nearest Scriptable ancestor, which
// names the _droptarget or the object clicked outside any button.
DisplayObject* Interaction::ObjectUnder(render::Point stage, const DisplayObject* excluded) const {
    MovieClip* root = player_.Root();
    if (!root) return nullptr;
    // Depth first from the top: the first leaf hit names its scriptable container.
    struct Walk {
        const DisplayObject* excluded;
        render::Point stage;
        const DisplayObject* Find(const DisplayObject& object, render::Point local) const {
            if (&object == excluded || !object.Visible() || object.PendingRemoval()) return nullptr;
            const auto* children = ChildrenOf(object);
            // A leaf object answers with its own hit test.
            if (!children) return object.HitTest(local) ? &object : nullptr;
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                const DisplayObject& child = *it->second;
                if (child.ClipDepth() > 0 || child.IsScriptMask()) continue;
                const render::Matrix& matrix = child.Matrix();
                if (!matrix.Invertible()) continue;
                if (!InsideMasks(*children, child, local, stage)) continue;
                if (const DisplayObject* found = Find(child, matrix.Inverted().Apply(local))) {
                    return found;
                }
            }
            // A clip's drawing lies below its children.
            const auto* clip = dynamic_cast<const MovieClip*>(&object);
            if (clip && clip->GetDrawing() && !clip->GetDrawing()->Empty() &&
                render::ShapeContains(clip->GetDrawing()->GetShape(), local)) {
                return &object;
            }
            return nullptr;
        }
    } walk{excluded, stage};
    const render::Matrix& matrix = root->Matrix();
    if (!matrix.Invertible()) return nullptr;
    const DisplayObject* named = walk.Find(*root, matrix.Inverted().Apply(stage));
    while (named && !named->Scriptable()) named = named->Parent();
    return const_cast<DisplayObject*>(named);
}

bool Interaction::WantsHandCursor() const {
    DisplayObject* target = Hovered();
    // An object that has left the stage never asks for the hand cursor.
    if (!target || !target->OnStage()) return false;
    return player_.Scripts().InteractivityOf(player_, *target).handCursor;
}

void Interaction::BroadcastToClips(ClipEventKind event) {
    // Every clip gets the event through SendClipEvent, newest first, whether or not the pointer is
    // over it.
    for (const auto& object : player_.ClipsNewestFirst()) {
        if (MovieClip* clip = object->AsMovieClip()) player_.SendClipEvent(*clip, event);
    }
}

void Interaction::Listeners(ListenerEvent event, double argument) {
    player_.QueueBroadcast(event, argument);
}

// Only Buttons run condition actions, sounds and state changes; every target, button or clip, then
// gets the object event. Button actions run in the parent clip and are queued, not run, so callers
// follow with RunActions. trackAsMenu holds when either the script or the definition sets it.
void Interaction::Transition(DisplayObject& target, ClipEventKind event) {
    if (auto* button = dynamic_cast<Button*>(&target)) {
        const Interactivity info = InteractivityOf(target);
        const bool menu = info.trackAsMenu || button->GetButton().Definition().trackAsMenu;
        const uint16_t condition = ButtonCondition(event, menu);
        MovieClip* parent = target.Parent() ? target.Parent()->AsMovieClip() : nullptr;
        if (condition && parent) {
            for (const auto& action : button->GetButton().Definition().actions) {
                // Conditions form a bit set, so one action record can fire on several transitions.
                if (action.conditions & condition) player_.QueueActions(*parent, action.actions);
            }
        }
        if (const int slot = SoundSlot(event); slot >= 0) {
            if (const swf::DefineButtonSound* sounds = button->GetButton().Sounds()) {
                // A zero id leaves the slot silent.
                if (const uint16_t id = sounds->soundIds[size_t(slot)]) {
                    player_.StartSound(id, sounds->infos[size_t(slot)], parent);
                }
            }
        }
        button->SetState(StateAfter(event, menu));
    }
    player_.SendObjectEvent(target, event);
}

// Called after the pointer moves and after a release. With the button down it first lets a menu
// object take over the press. It then reports DragOver or DragOut when the pointer crosses the
// pressed object, or, with the button up and nothing pressed, updates the hover. pressedOver_
// remembers the last crossing, so each change sends exactly one event.
void Interaction::UpdateTargets() {
    DisplayObject* target = Pick(mouse_);
    // An object that has left the stage counts as gone even while it still exists.
    auto alive = [](const std::weak_ptr<DisplayObject>& weak) -> std::shared_ptr<DisplayObject> {
        auto object = weak.lock();
        return object && object->OnStage() ? object : nullptr;
    };
    // While the mouse button is down, a menu (trackAsMenu) object the pointer comes to takes
    // the press over from a menu object, or from nothing pressed.
    auto isMenu = [&](DisplayObject& object) {
        const auto* button = dynamic_cast<Button*>(&object);
        return InteractivityOf(object).trackAsMenu ||
               (button && button->GetButton().Definition().trackAsMenu);
    };
    auto pressed = alive(pressed_);
    // The new target takes the press only when it is a menu object and the current press, if any,
    // is one too. A push button keeps its press while the pointer passes over menus.
    if (buttonDown_ && target && target != pressed.get() && isMenu(*target) &&
        (!pressed || isMenu(*pressed))) {
        if (pressed && pressedOver_) Transition(*pressed, ClipEventKind::DragOut);
        pressed_ = target->weak_from_this();
        pressedOver_ = true;
        Transition(*target, ClipEventKind::DragOver);
        return;
    }
    if (pressed) {
        const bool over = target == pressed.get();
        if (over != pressedOver_) {
            pressedOver_ = over;
            Transition(*pressed, over ? ClipEventKind::DragOver : ClipEventKind::DragOut);
        }
        return;
    }
    // Reached when nothing is pressed or the pressed object is gone, so a stale weak pointer is
    // dropped here.
    pressed_.reset();
    if (!buttonDown_) Hover(target);
}

// Sends RollOut to the old object (only if it is still on the stage) before RollOver to the new
// one. Setting the same object again sends nothing.
void Interaction::Hover(DisplayObject* target) {
    auto hovered = hovered_.lock();
    if (hovered.get() == target) return;
    hovered_.reset();
    if (hovered && hovered->OnStage()) Transition(*hovered, ClipEventKind::RollOut);
    if (target) {
        hovered_ = target->weak_from_this();
        Transition(*target, ClipEventKind::RollOver);
    }
}

DisplayObject* Interaction::FocusedButtonOrClip() {
    DisplayObject* focus = player_.Scripts().KeyboardFocus(player_);
    // Only the object the keyboard highlight rests on counts. A mouse event clears the highlight,
    // so a focus reached by the mouse gives null.
    if (!focus || !focus->OnStage() || highlight_.lock().get() != focus) return nullptr;
    return dynamic_cast<Button*>(focus) || focus->AsMovieClip() ? focus : nullptr;
}

void Interaction::ClearHighlight() {
    if (highlight_.expired()) return;
    highlight_.reset();
    player_.MarkChanged();
}

// Moves the keyboard highlight to target (anything but a button or clip clears it) and makes it
// the hovered object so it shows its over state. With the mouse button down, only the highlight
// moves.
void Interaction::HoverFocus(DisplayObject* target) {
    if (!player_.Root()) return;
    if (target && !dynamic_cast<Button*>(target) && !target->AsMovieClip()) target = nullptr;
    highlight_ = target ? target->weak_from_this() : std::weak_ptr<DisplayObject>();
    player_.MarkChanged();
    if (buttonDown_) return;
    // The target the pointer has already rolls out and over again.
    auto hovered = hovered_.lock();
    if (target && hovered.get() == target) {
        Transition(*target, ClipEventKind::RollOut);
        Transition(*target, ClipEventKind::RollOver);
        return;
    }
    Hover(target);
}

// A button uses the bounds of its hit area, any other object its local bounds. An empty rectangle,
// or one with no positive width or height, shows no highlight; the result is in stage coordinates.
std::optional<render::Rect> Interaction::FocusHighlight() const {
    const std::shared_ptr<DisplayObject> focus = highlight_.lock();
    if (!focus || !focus->OnStage() || !focus->Visible()) return std::nullopt;
    if (!player_.Scripts().FocusRectShown(player_)) return std::nullopt;
    const auto* button = dynamic_cast<const Button*>(focus.get());
    const render::Rect local = button ? button->HitBounds() : focus->LocalBounds();
    if (local.Empty() || (local.Width() <= 0 && local.Height() <= 0)) return std::nullopt;
    return focus->StageMatrix().Apply(local);
}

void Interaction::PressFocused(DisplayObject& focus) {
    // keep holds the object alive while Press scripts run; if they take it off the stage, no
    // Release follows.
    const std::shared_ptr<DisplayObject> keep = focus.shared_from_this();
    Transition(focus, ClipEventKind::Press);
    player_.RunActions();
    if (!focus.OnStage()) return;
    Transition(focus, ClipEventKind::Release);
    player_.RunActions();
}

// Arrows, Home and End move the caret, or with Shift extend the selection. Ctrl without Alt plus
// A, C, X or V selects all or uses clipboard_. Returns false for any other key, or when no focused
// text field takes the command.
bool Interaction::EditKey(int code) {
    const bool shift = KeyIsDown(KeyCode::Shift);
    TextCommand command;
    switch (code) {
        case KeyCode::Left: command = shift ? TextCommand::SelectLeft : TextCommand::Left; break;
        case KeyCode::Right: command = shift ? TextCommand::SelectRight : TextCommand::Right; break;
        case KeyCode::Up: command = shift ? TextCommand::SelectUp : TextCommand::Up; break;
        case KeyCode::Down: command = shift ? TextCommand::SelectDown : TextCommand::Down; break;
        case KeyCode::Home: command = shift ? TextCommand::SelectHome : TextCommand::Home; break;
        case KeyCode::End: command = shift ? TextCommand::SelectEnd : TextCommand::End; break;
        case KeyCode::Delete: command = TextCommand::Delete; break;
        default:
            if (KeyIsDown(KeyCode::Control) && !KeyIsDown(KeyCode::Alt)) {
                // Letters are compared as uppercase key codes, so Shift does not matter here.
                if (code == 'A') command = TextCommand::SelectAll;
                else if (code == 'C') command = TextCommand::Copy;
                else if (code == 'X') command = TextCommand::Cut;
                else if (code == 'V') command = TextCommand::Paste;
                else return false;
                break;
            }
            return false;
    }
    if (!player_.Scripts().EditFocusedText(player_, command, clipboard_)) return false;
    player_.RunActions();
    return true;
}

void Interaction::EditText(TextCommand command) {
    if (!player_.Root()) return;
    if (player_.Scripts().EditFocusedText(player_, command, clipboard_)) player_.RunActions();
}

// Moves the dragged object so it keeps its grab offset from the pointer in its parent's
// coordinates, clamped to the bounds and rounded to whole twips. For example, an object grabbed 30
// twips right of its origin, with the pointer at x 500 in the parent, gets tx 470. It also updates
// the drop target. A dragged object that left the stage ends the drag.
void Interaction::FollowDrag() {
    auto object = drag_.object.lock();
    if (!object) return;
    if (!object->OnStage()) {
        drag_ = Drag{};
        return;
    }
    render::Point at = mouse_;
    if (DisplayObject* parent = object->Parent()) {
        const render::Matrix toStage = parent->StageMatrix();
        if (!toStage.Invertible()) return;
        at = toStage.Inverted().Apply(mouse_);
    }
    at.x += drag_.offset.x;
    at.y += drag_.offset.y;
    if (drag_.bounds) {
        const render::Rect& b = *drag_.bounds;
        // Clamping uses the smaller and the larger edge, so bounds with xMin above xMax clamp the
        // same way.
        at.x = std::clamp(at.x, std::min(b.xMin, b.xMax), std::max(b.xMin, b.xMax));
        at.y = std::clamp(at.y, std::min(b.yMin, b.yMax), std::max(b.yMin, b.yMax));
    }
    const render::Matrix& m = object->Matrix();
    // Only a change of the rounded position moves the object and marks it as moved by script.
    if (std::round(at.x) != m.tx || std::round(at.y) != m.ty) {
        object->SetTranslation(std::round(at.x), std::round(at.y));
        object->SetTransformedByScript(true);
    }
    // _droptarget follows the pointer while a drag lasts.
    dropOwner_ = object;
    DisplayObject* under = ObjectUnder(mouse_, object.get());
    dropTarget_ = under ? under->weak_from_this() : std::weak_ptr<DisplayObject>();
}

DisplayObject* Interaction::DropTargetOf(const DisplayObject& object) const {
    // Only the object being dragged, or last dragged, has a drop target; any other object gets
    // null.
    if (dropOwner_.lock().get() != &object) return nullptr;
    DisplayObject* target = dropTarget_.lock().get();
    return target && target->OnStage() ? target : nullptr;
}

// With lockCenter, the object's origin snaps to the pointer (offset 0); otherwise the offset keeps
// the grab point. If the parent's matrix cannot be inverted, the stage point is used as it is.
// FollowDrag then places the object at once.
void Interaction::StartDrag(DisplayObject& object, bool lockCenter,
                            std::optional<render::Rect> bounds) {
    drag_.object = object.weak_from_this();
    drag_.bounds = bounds;
    // A dragged object belongs to the pointer: its timeline no longer moves it.
    object.SetTransformedByScript(true);
    drag_.offset = {0, 0};
    if (!lockCenter) {
        render::Point at = mouse_;
        if (DisplayObject* parent = object.Parent()) {
            const render::Matrix toStage = parent->StageMatrix();
            if (toStage.Invertible()) at = toStage.Inverted().Apply(mouse_);
        }
        drag_.offset = {object.Matrix().tx - at.x, object.Matrix().ty - at.y};
    }
    FollowDrag();
}

void Interaction::StopDrag() {
    drag_ = Drag{};
}

// Each move clears the keyboard highlight, follows a drag, broadcasts MouseMove to clips and
// listeners, and runs their actions before targets are updated. Those scripts may therefore change
// the display list that Pick then sees.
void Interaction::MouseMove(render::Point stage) {
    if (!player_.Root()) return;
    // A report of the pointer where it already was leaves the target the keyboard gave.
    const bool moved = stage.x != mouse_.x || stage.y != mouse_.y;
    mouse_ = stage;
    ClearHighlight();
    FollowDrag();
    BroadcastToClips(ClipEventKind::MouseMove);
    Listeners(ListenerEvent::MouseMove);
    player_.RunActions();
    // With no real movement, an existing hover and nothing pressed, targets are left alone.
    if (!moved && hovered_.lock() && !pressed_.lock()) return;
    UpdateTargets();
    player_.RunActions();
}

void Interaction::MouseDown(render::Point stage) {
    if (!player_.Root()) return;
    mouse_ = stage;
    FollowDrag();
    buttonDown_ = true;
    // The left button's toggle state flips on each press.
    toggled_[kLeftButton] = !toggled_[kLeftButton];
    ClearHighlight();
    BroadcastToClips(ClipEventKind::MouseDown);
    Listeners(ListenerEvent::MouseDown);
    player_.RunActions();
    // The pointer may have come here without a move: the target is found again first.
    DisplayObject* target = Pick(mouse_);
    Hover(target);
    // The focus follows the click before the press; its scripts run at once.
    const std::shared_ptr<DisplayObject> keep = target ? target->shared_from_this() : nullptr;
    // When no button or clip is under the pointer, ObjectUnder supplies the clicked object to the
    // focus logic instead.
    player_.Scripts().MouseFocus(player_, target, target ? nullptr : ObjectUnder(mouse_, nullptr));
    // Focus scripts may remove the target; then nothing is pressed.
    if (target && !target->OnStage()) target = nullptr;
    if (target) {
        pressed_ = target->weak_from_this();
        pressedOver_ = true;
        Transition(*target, ClipEventKind::Press);
    }
    player_.RunActions();
}

// Release goes to the pressed object only if Pick finds it again under the pointer; otherwise it
// gets ReleaseOutside.
void Interaction::MouseUp(render::Point stage) {
    if (!player_.Root()) return;
    mouse_ = stage;
    FollowDrag();
    buttonDown_ = false;
    BroadcastToClips(ClipEventKind::MouseUp);
    Listeners(ListenerEvent::MouseUp);
    player_.RunActions();
    auto pressed = pressed_.lock();
    pressed_.reset();
    if (pressed && pressed->OnStage()) {
        DisplayObject* target = Pick(mouse_);
        if (target == pressed.get()) {
            Transition(*pressed, ClipEventKind::Release);
        } else {
            Transition(*pressed, ClipEventKind::ReleaseOutside);
            // The pressed object is no longer hovered, so Hover sends it no RollOut after
            // ReleaseOutside.
            if (hovered_.lock() == pressed) hovered_.reset();
        }
        player_.RunActions();
    }
    UpdateTargets();
    player_.RunActions();
}

void Interaction::MouseWheel(render::Point stage, int delta) {
    if (!player_.Root()) return;
    mouse_ = stage;
    // The wheel goes to listeners only, with delta as the event's argument; no clip event is
    // broadcast.
    Listeners(ListenerEvent::MouseWheel, delta);
    player_.RunActions();
}

// Searches depth first, topmost child first, for a handler of buttonKey. A button's key conditions
// queue in its parent clip. A clip's KeyPress clip actions (SWF 6 on) queue in the clip itself,
// and its children are tried only when it has none. The search returns at the first object that
// queued actions. Invisible buttons are skipped, but invisible clips are still searched.
bool Interaction::RunKeyPress(DisplayObject& object, int buttonKey) {
    if (!object.Visible() && !object.AsMovieClip()) return false;
    if (auto* button = dynamic_cast<Button*>(&object)) {
        MovieClip* parent = object.Parent() ? object.Parent()->AsMovieClip() : nullptr;
        bool ran = false;
        for (const auto& action : button->GetButton().Definition().actions) {
            if (swf::ButtonCondition::KeyCode(action.conditions) == buttonKey && parent) {
                player_.QueueActions(*parent, action.actions);
                ran = true;
            }
        }
        return ran;
    }
    MovieClip* clip = object.AsMovieClip();
    if (!clip) return false;
    bool ran = false;
    if (const swf::ClipActions* actions = clip->ClipActions(); actions && player_.SwfVersion() >= 6) {
        for (const auto& record : actions->records) {
            if ((record.events & swf::ClipEvent::KeyPress) && record.keyCode == buttonKey) {
                player_.QueueActions(*clip, record.actions);
                ran = true;
            }
        }
    }
    if (ran) return true;
    const auto& children = clip->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (RunKeyPress(*it->second, buttonKey)) return true;
    }
    return false;
}

// Records the key state, broadcasts to clips, calls the highlighted object's method, then the
// listeners, and runs actions. Then come key press handlers for keys without a character. After
// that, Tab moves focus, Enter and Space press the highlighted object when the focus rectangle
// shows, and other keys go to the focused text field.
void Interaction::KeyDown(int code, uint32_t character) {
    if (!player_.Root()) return;
    if (code >= 0 && code < int(keys_.size())) {
        // A press (not a repeat) switches the key's toggle state, as Windows keeps it.
        if (!keys_[size_t(code)]) toggled_[size_t(code)] = !toggled_[size_t(code)];
        keys_[size_t(code)] = true;
    }
    lastCode_ = code;
    lastCharacter_ = character;
    BroadcastToClips(ClipEventKind::KeyDown);
    // The focused button or clip hears the key through its method before the listeners.
    if (DisplayObject* focus = FocusedButtonOrClip()) {
        player_.QueueEventMethod(*focus, ClipEventKind::KeyDown);
    }
    Listeners(ListenerEvent::KeyDown);
    player_.RunActions();
    // Keys that type characters reach key press handlers as the characters they type
    // (TextInput); the others here.
    if (const int buttonKey = ButtonKeyCode(code, 0)) {
        if (RunKeyPress(*player_.Root(), buttonKey)) player_.RunActions();
    }
    // Scripts run above may have unloaded the movie, so the root is checked again.
    if (!player_.Root()) return;
    if (code == KeyCode::Tab) {
        player_.Scripts().TabFocus(player_, KeyIsDown(KeyCode::Shift));
        player_.RunActions();
        return;
    }
    if (code == KeyCode::Enter || code == KeyCode::Space) {
        DisplayObject* focus = FocusedButtonOrClip();
        if (focus && player_.Scripts().FocusRectShown(player_)) {
            PressFocused(*focus);
        }
        return;
    }
    EditKey(code);
}

void Interaction::TextInput(uint32_t character) {
    if (!player_.Root() || character == 0) return;
    lastCharacter_ = character;
    // A key press handler for the character takes it before any text field.
    if (character >= 32 && character <= 126) {
        if (RunKeyPress(*player_.Root(), int(character))) {
            player_.RunActions();
            return;
        }
    }
    // Windows sends Backspace and Enter as characters too.
    if (character == 8) {
        EditText(TextCommand::Backspace);
    } else if (character == 13) {
        EditText(TextCommand::Enter);
    } else if (character >= 32 && character != 127) {
        // Other characters from 32 up, except 127, are typed into the focused text field.
        if (player_.Scripts().TypeCharacter(player_, character)) player_.RunActions();
    }
}

// Clears the held state but leaves the toggle as it is; then clips, the highlighted object and
// listeners hear the release.
void Interaction::KeyUp(int code) {
    if (!player_.Root()) return;
    if (code >= 0 && code < int(keys_.size())) keys_[size_t(code)] = false;
    lastCode_ = code;
    BroadcastToClips(ClipEventKind::KeyUp);
    if (DisplayObject* focus = FocusedButtonOrClip()) {
        player_.QueueEventMethod(*focus, ClipEventKind::KeyUp);
    }
    Listeners(ListenerEvent::KeyUp);
    player_.RunActions();
}

}  // namespace flash::display
