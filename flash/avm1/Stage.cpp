/*
 * Links display objects to the script objects that stand for them and runs the clip events,
 * listener broadcasts and class constructors that scripts see. `ObjectOf` makes a script object
 * for a display object on first use and caches it by address. `MarkRoots` drops cached objects
 * once their display object leaves the stage. `Resolve` walks slash and dot target paths through
 * the display tree, while `DotPath` and `SlashPath` build such paths back. Every event and
 * constructor call runs inside `Guarded`, so an uncaught script throw or abort ends only that call
 * and leaves a log line.
 */
#include "flash/avm1/Stage.h"

#include <algorithm>

#include "common/text/CaseCompare.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/ClipObject.h"
#include "flash/avm1/Machine.h"
#include "flash/display/Button.h"
#include "flash/display/DisplayObject.h"
#include "flash/display/DisplayText.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

using display::DisplayObject;
using text::EqualsIgnoreAsciiCase;

namespace {

// Target paths nest at most this deep (each step is one name).
constexpr size_t kMaxPathSteps = 1024;

// `EqualsIgnoreAsciiCase` folds only ASCII letters, so a case-insensitive match here never equates
// other characters.
bool NameIs(std::string_view name, std::string_view what, bool caseSensitive) {
    return caseSensitive ? name == what : EqualsIgnoreAsciiCase(name, what);
}

// The next step of a target path: "..", a name, or empty; `slash` turns true once a '/' was
// seen, after which '.' no longer separates names. Leading ':' are skipped.
std::string_view NextStep(std::string_view& path, bool& slash) {
    while (!path.empty() && path.front() == ':') path.remove_prefix(1);
    // ".." counts as the parent step only when the path ends there or a '/' or ':' follows. For
    // "..x" the two dots fall through as empty steps, which the caller skips, and then "x"
    // remains.
    if (path.starts_with("..") && (path.size() == 2 || path[2] == '/' || path[2] == ':')) {
        if (path.size() > 2 && path[2] == '/') slash = true;
        // The min covers a bare "..", which has no separator after it to remove.
        path.remove_prefix(std::min<size_t>(3, path.size()));
        return "..";
    }
    size_t end = 0;
    while (end < path.size()) {
        const char c = path[end];
        // A path that began with '/' sets `slash` in `Resolve`, so "/a.b" names one child called
        // "a.b", while "a.b" is two steps.
        if (c == ':' || (c == '.' && !slash)) break;
        if (c == '/') {
            slash = true;
            break;
        }
        ++end;
    }
    const std::string_view step = path.substr(0, end);
    // The separator after the step is removed along with it, and the min keeps this within range
    // when the step ran to the end. For example, "a.b" yields "a" and leaves "b".
    path.remove_prefix(std::min(end + 1, path.size()));
    return step;
}

const char* EventMethod(display::ClipEventKind event) {
    switch (event) {
        case display::ClipEventKind::Load:
            return "onLoad";
        case display::ClipEventKind::EnterFrame:
            return "onEnterFrame";
        case display::ClipEventKind::Unload:
            return "onUnload";
        case display::ClipEventKind::MouseDown:
            return "onMouseDown";
        case display::ClipEventKind::MouseUp:
            return "onMouseUp";
        case display::ClipEventKind::MouseMove:
            return "onMouseMove";
        case display::ClipEventKind::KeyDown:
            return "onKeyDown";
        case display::ClipEventKind::KeyUp:
            return "onKeyUp";
        case display::ClipEventKind::Press:
            return "onPress";
        case display::ClipEventKind::Release:
            return "onRelease";
        case display::ClipEventKind::ReleaseOutside:
            return "onReleaseOutside";
        case display::ClipEventKind::RollOver:
            return "onRollOver";
        case display::ClipEventKind::RollOut:
            return "onRollOut";
        case display::ClipEventKind::DragOver:
            return "onDragOver";
        case display::ClipEventKind::DragOut:
            return "onDragOut";
        case display::ClipEventKind::SetFocus:
            return "onSetFocus";
        case display::ClipEventKind::KillFocus:
            return "onKillFocus";
    }
    // This fallback is reached only by a kind value outside the listed cases.
    return "onLoad";
}

}  // namespace

Stage::Stage(Machine& machine) : machine_(machine) {}
Stage::~Stage() = default;

// The cache is keyed by raw address, so a match counts only if the weak pointer still leads to
// this very object. Otherwise a new display object reusing a freed address would inherit the old
// script object, so the stale entry is erased and a new one is made.
Object* Stage::ObjectOf(DisplayObject& object) {
    if (!object.Scriptable()) return nullptr;
    if (auto it = objects_.find(&object); it != objects_.end()) {
        if (it->second.object.lock().get() == &object) return it->second.script;
        objects_.erase(it);
    }
    const Builtins& protos = machine_.Protos();
    Object* proto = protos.movieClipProto;
    ObjectKind kind = ObjectKind::MovieClip;
    if (dynamic_cast<display::Button*>(&object)) {
        proto = protos.buttonProto;
        kind = ObjectKind::Button;
    } else if (dynamic_cast<display::EditTextObject*>(&object)) {
        proto = protos.textFieldProto;
        kind = ObjectKind::TextField;
    }
    // If the specific prototype is missing from the builtins, the object still gets the plain
    // object prototype.
    if (!proto) proto = protos.objectProto;
    Object* script = machine_.New<ClipObject>(object, proto, kind);
    objects_[&object] = Entry{object.weak_from_this(), script};
    return script;
}

// Only level 0, the player's root, exists. Any other level number, or no loaded root, gives null.
Object* Stage::Level(int level) {
    display::MoviePlayer* player = machine_.Player();
    if (level != 0 || !player || !player->Root()) return nullptr;
    return ObjectOf(*player->Root());
}

void Stage::MarkRoots(Marker& marker) {
    // Objects of display objects that left the stage are no longer roots; a script that still
    // holds one keeps it alive (it then stands for whatever takes its path).
    for (auto it = objects_.begin(); it != objects_.end();) {
        auto object = it->second.object.lock();
        // Entries whose address now belongs to another object are dropped here as well.
        if (!object || object.get() != it->first || !object->OnStage()) {
            it = objects_.erase(it);
            continue;
        }
        marker.Mark(it->second.script);
        ++it;
    }
}

void Stage::Clear() {
    objects_.clear();
    // The stage settings are reset along with the cache.
    settings = StageSettings{};
}

// ---- target paths ---------------------------------------------------------------------------

DisplayObject* Stage::Child(DisplayObject& parent, std::string_view name) {
    if (name.empty()) return nullptr;
    if (display::MovieClip* clip = parent.AsMovieClip()) {
        // The plain lookup by name is tried first. The `PropertyKey` scan below runs only when it
        // fails on a case-insensitive machine and the name holds non-ASCII bytes.
        if (DisplayObject* child = clip->ChildByName(name)) return child;
        // Before SWF 7 names beyond ASCII compare by Flash Player's own case mapping.
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (machine_.CaseSensitive() || ascii) return nullptr;
        // There are two buffers because `key` must stay valid while `childBuffer` is overwritten
        // for each child.
        std::string keyBuffer, childBuffer;
        const std::string_view key = PropertyKey(name, machine_.SwfVersion(), keyBuffer);
        for (const auto& [depth, child] : clip->Children()) {
            if (PropertyKey(child->Name(), machine_.SwfVersion(), childBuffer) == key) {
                return child.get();
            }
        }
        return nullptr;
    }
    // Button children are matched by a linear scan, with case handled by `NameIs` only.
    if (auto* button = dynamic_cast<display::Button*>(&parent)) {
        const bool caseSensitive = machine_.CaseSensitive();
        for (const auto& [depth, child] : button->Children()) {
            if (NameIs(child->Name(), name, caseSensitive)) return child.get();
        }
    }
    return nullptr;
}

// The nearest ancestor, including the object itself, that is a movie clip with lockroot set and a
// script object serves as `_root`. If there is none, level 0 does.
Object* Stage::RootOf(DisplayObject& object) {
    for (DisplayObject* at = &object; at; at = at->Parent()) {
        const display::MovieClip* clip = at->AsMovieClip();
        if (clip && clip->LockRoot()) {
            if (Object* script = ObjectOf(*at)) return script;
        }
    }
    return Level(0);
}

// A null base starts at the root. Child names are tried before "_root", "_level0", "_parent" and
// "this", so a child named "_parent" wins. For example, "/a/b" starts at the root and visits child
// "a", then "b". A ".." past the root leaves a null object, which ends the loop and returns null.
DisplayObject* Stage::Resolve(DisplayObject* base, std::string_view path) {
    display::MoviePlayer* player = machine_.Player();
    DisplayObject* root = player ? player->Root() : nullptr;
    if (!root) return nullptr;
    DisplayObject* object = base ? base : root;
    const bool caseSensitive = machine_.CaseSensitive();
    bool slash = false;
    if (path.starts_with('/')) {
        object = root;
        slash = true;
        path.remove_prefix(1);
    }
    for (size_t steps = 0; object && !path.empty(); ++steps) {
        // Every iteration counts, including skipped empty steps, so a path yielding more than 1025
        // steps gives null.
        if (steps > kMaxPathSteps) return nullptr;
        const std::string_view step = NextStep(path, slash);
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            object = object->Parent();
        } else if (DisplayObject* child = Child(*object, step)) {
            object = child;
        } else if (NameIs(step, "_root", caseSensitive) || NameIs(step, "_level0", caseSensitive)) {
            object = root;
        } else if (NameIs(step, "_parent", caseSensitive)) {
            object = object->Parent();
        } else if (NameIs(step, "this", caseSensitive)) {
            continue;
        } else {
            return nullptr;
        }
    }
    return object;
}

// Only ancestors below the root join the chain, so a clip "b" inside "a" on the root gives
// "_level0.a.b". The cap drops the outermost names of a deeper chain.
std::string Stage::DotPath(const DisplayObject& object) {
    if (!object.Parent()) return "_level0";
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* o = &object; o->Parent() && chain.size() < kMaxPathSteps;
         o = o->Parent()) {
        chain.push_back(o);
    }
    std::string path = "_level0";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '.';
        path += (*it)->Name();
    }
    return path;
}

// Uses the same chain as `DotPath`, so the same clip gives "/a/b", and the root alone gives "/".
std::string Stage::SlashPath(const DisplayObject& object) {
    if (!object.Parent()) return "/";
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* o = &object; o->Parent() && chain.size() < kMaxPathSteps;
         o = o->Parent()) {
        chain.push_back(o);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += (*it)->Name();
    }
    return path;
}

// ---- Object.registerClass -------------------------------------------------------------------

Object* Stage::ClassOf(display::MovieClip& clip) {
    // Both a player and a character are needed, and a clip without an export name has no
    // registered class.
    display::MoviePlayer* player = machine_.Player();
    if (!player || !clip.GetCharacter()) return nullptr;
    // The clip's character comes from the dictionary of its parent's movie.
    display::MovieClip* parent = clip.Parent() ? clip.Parent()->AsMovieClip() : nullptr;
    // A top-level clip has no parent movie clip, so its export name comes from the player and its
    // library from the root.
    const std::string name = parent ? parent->GetLibrary().ExportName(clip.CharacterId())
                                    : player->ExportName(clip.CharacterId());
    if (name.empty()) return nullptr;
    const display::Library* library =
        parent ? &parent->GetLibrary() : (player->Root() ? &player->Root()->GetLibrary() : nullptr);
    return machine_.RegisteredClass(library, name);
}

// ---- events ---------------------------------------------------------------------------------

namespace {

// Runs `body` as a script of its own: a throw nobody caught or a limit ends it with a log line.
template <typename Body>
void Guarded(Machine& machine, Body&& body) {
    // A `ScriptThrow` becomes a trace warning and a `ScriptAbort` a log line. Any other exception
    // passes through to the caller.
    try {
        body();
    } catch (const ScriptThrow& thrown) {
        Value value = thrown.value;
        std::string text;
        // Turning the thrown value into text can run script and throw again, so that case falls
        // back to "[object]".
        try {
            text = machine.ToString(value);
        } catch (...) {
            text = "[object]";
        }
        machine.Trace("Warning: Uncaught exception, " + text);
    } catch (const ScriptAbort& abort) {
        machine.Log(abort.reason);
    }
}

// The constructor of a registered class run on a clip's object, as `new` runs it on a new one.
void CallConstructor(Machine& machine, Object* constructor, Object* object) {
    // A constructor that is not a function is ignored, so the clip keeps only its prototype.
    auto* function = dynamic_cast<FunctionObject*>(constructor);
    if (!function) return;
    // "__constructor__" is always defined, and "constructor" only before SWF 7. Both are
    // non-enumerable, so property loops over the clip do not see them.
    object->Define("__constructor__", Value(constructor), PropFlag::DontEnum);
    if (machine.SwfVersion() < 7) {
        object->Define("constructor", Value(constructor), PropFlag::DontEnum);
    }
    function->ConstructOn(object, {});
}

void CopyProperties(Machine& machine, Object* from, Object* to, bool reverse) {
    std::vector<std::string> keys;
    from->OwnKeys(keys);
    // `Set` may run setters, so the order of keys can be observed by script.
    if (reverse) std::reverse(keys.begin(), keys.end());
    for (const std::string& key : keys) to->Set(key, from->Get(key));
    (void)machine;
}

}  // namespace

display::Interactivity Stage::InteractivityOf(display::DisplayObject& display) {
    display::Interactivity info;
    // Only an existing script object is read, so a clip that no script has touched keeps the
    // default interactivity.
    Object* object = ExistingObjectOf(display);
    if (!object) return info;
    // If a getter throws partway through, the fields not yet set keep their defaults.
    Guarded(machine_, [&] {
        auto flag = [&](const char* name, bool otherwise) {
            // An absent property gives `otherwise`, and a present one is converted with
            // `ToBoolean`.
            return object->HasProperty(name) ? machine_.ToBoolean(object->Get(name)) : otherwise;
        };
        // An undefined `enabled` leaves the object enabled; other false values disable it.
        const Value enabled = object->Get("enabled");
        info.enabled = enabled.IsUndefined() || machine_.ToBoolean(enabled);
        info.handCursor = flag("useHandCursor", true);
        info.trackAsMenu = flag("trackAsMenu", false);
        if (display.AsMovieClip()) {
            if (Object* area = object->Get("hitArea").GetObject()) {
                display::DisplayObject* hit = area->AsDisplayObject();
                // A hit area counts only when it is another display object that is on stage.
                if (hit && hit != &display && hit->OnStage()) info.hitArea = hit;
            }
            if (machine_.SwfVersion() >= 6) {
                // From SWF 6, any one of these handlers on a movie clip makes it act as a button.
                for (const char* name : {"onPress", "onRelease", "onReleaseOutside", "onRollOver",
                                         "onRollOut", "onDragOver", "onDragOut"}) {
                    if (object->HasProperty(name)) {
                        info.buttonMode = true;
                        break;
                    }
                }
            }
        }
    });
    return info;
}

void Stage::Broadcast(display::ListenerEvent event, double argument) {
    const Builtins& builtins = machine_.Protos();
    const bool mouse = event == display::ListenerEvent::MouseDown ||
                       event == display::ListenerEvent::MouseUp ||
                       event == display::ListenerEvent::MouseMove ||
                       event == display::ListenerEvent::MouseWheel;
    // Mouse events go to the Mouse object's listeners and key events to the Key object's. If that
    // builtin is missing, nothing is sent.
    Object* source = mouse ? builtins.mouse : builtins.key;
    if (!source) return;
    const char* name = "onKeyUp";
    switch (event) {
        case display::ListenerEvent::MouseDown:
            name = "onMouseDown";
            break;
        case display::ListenerEvent::MouseUp:
            name = "onMouseUp";
            break;
        case display::ListenerEvent::MouseMove:
            name = "onMouseMove";
            break;
        case display::ListenerEvent::MouseWheel:
            name = "onMouseWheel";
            break;
        case display::ListenerEvent::KeyDown:
            name = "onKeyDown";
            break;
        case display::ListenerEvent::KeyUp:
            break;
    }
    Guarded(machine_, [&] {
        // Only the wheel event passes `argument` to the listeners. The others are called with no
        // arguments.
        if (event == display::ListenerEvent::MouseWheel) {
            const Value args[] = {Value(argument)};
            BroadcastMessage(machine_, source, name, args);
        } else {
            BroadcastMessage(machine_, source, name, {});
        }
    });
}

Object* Stage::ExistingObjectOf(const display::DisplayObject& object) const {
    const auto it = objects_.find(&object);
    // Unlike `ObjectOf`, this never creates an object and leaves a stale entry in place.
    if (it == objects_.end() || it->second.object.lock().get() != &object) return nullptr;
    return it->second.script;
}

void Stage::RunEventMethod(display::DisplayObject& clip, display::ClipEventKind event) {
    // Running an event method creates the script object if needed, and the method is called only
    // if it is callable, with the clip's object as `this`.
    Object* object = ObjectOf(clip);
    if (!object) return;
    const char* name = EventMethod(event);
    Guarded(machine_, [&] {
        const Value method = object->Get(name);
        if (Object* function = method.GetObject(); function && function->IsCallable()) {
            machine_.Call(method, Value(object), {});
        }
    });
}

void Stage::Construct(display::MovieClip& clip,
                      std::span<const std::span<const uint8_t>> constructEvents) {
    Object* constructor = ClassOf(clip);
    // A clip without a registered class or construct events returns early, so no script object is
    // made for it.
    if (!constructor && constructEvents.empty()) return;
    Object* object = ObjectOf(clip);
    if (!object) return;
    if (constructor) {
        Guarded(machine_, [&] {
            // The prototype is set before the construct events run, so their code already sees the
            // class's methods.
            if (Object* proto = constructor->Get("prototype").GetObject()) object->SetProto(proto);
        });
    }
    for (const auto& code : constructEvents) machine_.RunCode(clip, code);
    // The class constructor runs last, after the construct event code.
    if (constructor) Guarded(machine_, [&] { CallConstructor(machine_, constructor, object); });
}

Object* Stage::ConstructScripted(display::MovieClip& clip, Object* initObject) {
    Object* object = ObjectOf(clip);
    if (!object) return nullptr;
    // The steps run in this order: prototype, first frame, init properties, then the constructor.
    Object* constructor = ClassOf(clip);
    if (constructor) {
        Guarded(machine_, [&] {
            if (Object* proto = constructor->Get("prototype").GetObject()) object->SetProto(proto);
        });
    }
    clip.RunFrame();
    if (initObject) {
        // With a class the properties go in reverse order (setters can tell).
        Guarded(machine_, [&] { CopyProperties(machine_, initObject, object, constructor); });
    }
    if (constructor) {
        Guarded(machine_, [&] { CallConstructor(machine_, constructor, object); });
    } else if (display::MoviePlayer* player = machine_.Player()) {
        // Without a class, construction is left to the player's queue.
        player->QueueConstruction(clip);
    }
    // The object is returned even if the constructor threw, because `Guarded` caught it.
    return object;
}

}  // namespace flash::avm1
