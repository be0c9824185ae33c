// The script side of the stage: one script object per display object (movie clips, buttons,
// text fields), made when a script first reaches the object and kept while the object is on the
// stage, the levels (_level0 is the main timeline), and the events Flash Player sends to clips.
#pragma once

#include <cstdint>

namespace flash::display {
class DisplayObject;
}

namespace flash::avm1 {

class Machine;
class Marker;
class Object;

class Stage {
public:
    explicit Stage(Machine& machine);
    ~Stage();

    // The script object of a display object (made on first use).
    Object* ObjectOf(display::DisplayObject& object);
    // _levelN; null when no movie is loaded at that level.
    Object* Level(int level);
    void MarkRoots(Marker& marker);
    void Clear();

private:
    Machine& machine_;
};

}  // namespace flash::avm1
