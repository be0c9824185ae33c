// The script side of the stage: one script object per display object (movie clips, buttons,
// text fields), made when a script first reaches the object and kept while the object is on the
// stage, the levels (_level0 is the main timeline), target paths, the construction of clips with
// the classes registered for their symbols (Object.registerClass), and the events Flash Player
// sends to clips.
//
// Depths: scripts see a timeline depth d as d - 16384 (DepthBias); depths scripts choose are
// stored with the bias added, so timeline objects have negative script depths.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/display/ScriptMachine.h"

namespace flash::display {
class DisplayObject;
class MovieClip;
class MoviePlayer;
}  // namespace flash::display

namespace flash::avm1 {

class Machine;
class Marker;
class Object;
class Value;

// Script depth 0 is timeline depth DepthBias.
constexpr int kDepthBias = 16384;
// The highest depth a script may place at (Flash Player's limit) and the highest it may remove.
constexpr int kMaxScriptDepth = 2130706428;
constexpr int kMaxRemovableDepth = 2130706416;

// The player-wide settings scripts read and write through clips' properties.
struct StageSettings {
    std::string quality = "HIGH";
    double soundBufTime = 5;
    // _focusrect as set; null (undefined) until a script sets it.
    bool focusRectSet = false;
    bool focusRect = true;
    // The Stage object's settings.
    std::string scaleMode = "showAll";
    // Stage.align as the letters L, T, R and B (in that order).
    std::string align;
    bool showMenu = true;
    std::string displayState = "normal";
    // Mouse.hide and Mouse.show.
    bool mouseVisible = true;
};

class Stage {
public:
    explicit Stage(Machine& machine);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The script object of a display object, made on first use; null for objects scripts cannot
    // reach (shapes, static texts, bitmaps ...).
    Object* ObjectOf(display::DisplayObject& object);
    // _levelN; null when no movie is loaded at that level.
    Object* Level(int level);
    // _root as scripts of `object` see it: the nearest clip up from it (itself included) whose
    // _lockroot is set, else _level0.
    Object* RootOf(display::DisplayObject& object);
    void MarkRoots(Marker& marker);
    // Forgets every script object (a movie is unloaded or loaded).
    void Clear();

    // ---- target paths ----
    // The display object a target path names from `base`: slash paths ("/a/b", "../c", "/"),
    // dot paths ("_root.a.b", "this.c", "_parent"), "_levelN" and mixtures; names compare by
    // the movie's case rules. Null when nothing matches.
    display::DisplayObject* Resolve(display::DisplayObject* base, std::string_view path);
    // "_level0.a.b": TargetPath and the string of a clip.
    static std::string DotPath(const display::DisplayObject& object);
    // "/a/b", "/" for the main timeline: _target.
    static std::string SlashPath(const display::DisplayObject& object);
    // A named child of a clip or button (by the movie's case rules).
    display::DisplayObject* Child(display::DisplayObject& parent, std::string_view name);

    // ---- Object.registerClass ----
    // The class registered for the symbol a clip shows (Machine::RegisteredClass); null when
    // none.
    Object* ClassOf(display::MovieClip& clip);

    // ---- events from the player ----
    void RunEventMethod(display::DisplayObject& object, display::ClipEventKind event);
    // How a button or clip takes the pointer, from its script object's properties (enabled,
    // useHandCursor, trackAsMenu, hitArea, and for clips from SWF 6 the button event methods).
    display::Interactivity InteractivityOf(display::DisplayObject& object);
    // The Mouse or Key object's listeners.
    void Broadcast(display::ListenerEvent event, double argument);
    // The script object of a display object if one was made; null otherwise.
    Object* ExistingObjectOf(const display::DisplayObject& object) const;
    void Construct(display::MovieClip& clip,
                   std::span<const std::span<const uint8_t>> constructEvents);
    // A clip a script made (attachMovie, duplicateMovieClip, createEmptyMovieClip), already
    // placed: its first frame, the init object's properties and its construction, in Flash
    // Player's order. Returns its script object.
    Object* ConstructScripted(display::MovieClip& clip, Object* initObject);

    StageSettings settings;
    // Keyboard focus (Selection): the focused object; whether a focused text field shows its
    // selection (from the end of setFocus on); whether the caret is at the selection's start.
    std::weak_ptr<display::DisplayObject> focus;
    std::string focusPath;  // the focused object's path when it took the focus
    bool focusSelection = false;
    bool caretAtBegin = false;

private:
    struct Entry {
        std::weak_ptr<display::DisplayObject> object;
        Object* script = nullptr;
    };

    Machine& machine_;
    std::unordered_map<const display::DisplayObject*, Entry> objects_;
};

}  // namespace flash::avm1
