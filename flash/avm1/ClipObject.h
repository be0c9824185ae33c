// The script object of a display object: a movie clip, a button or a text field as scripts see
// it. Lookups go, as Flash Player's do: the object's own properties, then the path names
// (_root, _parent, _global, _levelN), then named children, then the display properties (_x, _y,
// _alpha ...; their names never depend on case), then the prototype. Assignments change an own
// property that exists, else a display property, else make an own property.
//
// The object refers to its display object weakly, with the target path it last had: when that
// object has left the stage, the path is resolved again, so a reference to a clip that was
// removed and placed anew reaches the new clip (as Flash Player's references do).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm1/Object.h"

namespace flash::display {
class DisplayObject;
}

namespace flash::avm1 {

class ClipObject final : public Object {
public:
    ClipObject(Machine& machine, display::DisplayObject& object, Object* proto, ObjectKind kind);

    Value Get(std::string_view name) override;
    void Set(std::string_view name, const Value& value) override;
    bool HasOwnProperty(std::string_view name) override;
    void OwnKeys(std::vector<std::string>& out) override;
    std::string_view TypeOfName() const override {
        return Kind() == ObjectKind::MovieClip ? "movieclip" : "object";
    }
    display::DisplayObject* AsDisplayObject() override;
    // "_level0.a.b"; empty for a clip that is gone.
    bool TargetPath(std::string& out) override;


private:
    // The value of a path name or child; nullopt when `name` is neither.
    std::optional<Value> PathOrChild(display::DisplayObject& object, std::string_view name);

    std::weak_ptr<display::DisplayObject> object_;
    // The object's path while it was last seen on the stage, as of the player's path epoch.
    std::string path_;
    uint64_t pathEpoch_ = 0;
};

// The display properties by name (_x ... _ymouse) and by GetProperty/SetProperty index.
// Get gives undefined for a name that is not a display property; Set returns false then.
std::optional<Value> GetDisplayProperty(Machine& machine, display::DisplayObject& object,
                                        std::string_view name);
bool SetDisplayProperty(Machine& machine, display::DisplayObject& object, std::string_view name,
                        const Value& value);
// The name of property `index` of GetProperty/SetProperty (0 _x ... 21 _ymouse); empty past them.
std::string_view DisplayPropertyName(int index);

}  // namespace flash::avm1
