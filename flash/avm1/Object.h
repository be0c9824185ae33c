// Script objects: named properties with ASSetPropFlags flags, getters and setters (addProperty),
// watchers, a prototype (__proto__), and the kinds the machine treats specially (functions,
// arrays, display objects). Property names compare case-insensitively before SWF 7 (the
// machine's version decides; see Machine::CaseSensitive).
//
// Every object is made by the machine (Machine::New) and belongs to its heap; MarkChildren tells
// the collector what an object keeps alive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "flash/avm1/Value.h"

namespace flash::display {
class DisplayObject;
}

namespace flash::avm1 {

class Machine;
class Marker;

// ASSetPropFlags bits as movies pass them.
namespace PropFlag {
constexpr uint32_t DontEnum = 1;
constexpr uint32_t DontDelete = 2;
constexpr uint32_t ReadOnly = 4;
// Hidden from movies older than SWF 6, 7, 8 ... (the version bits of ASSetPropFlags).
constexpr uint32_t OnlySwf6Up = 0x80;
// Hidden from SWF 6 movies alone.
constexpr uint32_t NotSwf6 = 0x100;
constexpr uint32_t OnlySwf7Up = 0x400;
constexpr uint32_t OnlySwf8Up = 0x1000;
constexpr uint32_t OnlySwf9Up = 0x2000;
constexpr uint32_t OnlySwf10Up = 0x4000;
}  // namespace PropFlag

// The key a property name is filed under by the rules of a movie's version: the name itself
// from SWF 7 on; before, its lower case by Flash Player's case mapping (ASCII letters alone
// before SWF 6, whose strings are bytes rather than UTF-8). `buffer` holds a folded key; the
// view is the name itself when nothing folds.
std::string_view PropertyKey(std::string_view name, int swfVersion, std::string& buffer);

// Hashes property keys for lookups by view without making a string.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

struct Property {
    Value value;
    // addProperty: a getter (and, unless read-only, a setter) in place of a value.
    Object* getter = nullptr;
    Object* setter = nullptr;
    uint32_t flags = 0;
};

// What an object is, for the rules that depend on it (typeof, the class of Object.toString,
// array handling, the display objects' properties).
enum class ObjectKind : uint8_t {
    Plain,
    Function,
    Array,
    Arguments,
    String,
    Number,
    Boolean,
    Date,
    Error,
    MovieClip,
    Button,
    TextField,
    Other,
};

// A native function: `self` is `this` of the call (undefined for a plain call of a global
// function); while Machine::Constructing() holds it is the new object being built.
using NativeFunction =
    std::function<Value(Machine& machine, const Value& self, std::span<const Value> args)>;

class Object {
public:
    Object(Machine& machine, Object* proto, ObjectKind kind = ObjectKind::Plain);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Machine& GetMachine() const { return machine_; }
    ObjectKind Kind() const { return kind_; }
    // A built-in constructor run by super() gives a subclass's object its own kind.
    void SetKind(ObjectKind kind) { kind_ = kind; }

    // __proto__.
    Object* Proto() const { return proto_; }
    void SetProto(Object* proto) { proto_ = proto; }

    // The full lookup: own properties, then the prototype chain; getters are called with this
    // object as `this`. Display objects add their own properties and children first.
    virtual Value Get(std::string_view name);
    // Assignment: a setter found on the chain is called; a read-only property keeps its value;
    // watchers see the change first. Otherwise an own property is made or changed.
    virtual void Set(std::string_view name, const Value& value);
    // False when the property is absent or DontDelete.
    virtual bool Delete(std::string_view name);
    virtual bool HasOwnProperty(std::string_view name);
    bool HasProperty(std::string_view name);

    // A name found nowhere on the chain: the result of the object's __resolve(name), if it has
    // one, else undefined.
    Value Resolve(std::string_view name);

    // Own properties, as stored.
    Property* FindOwn(std::string_view name);
    // The property on the chain, and the object holding it.
    Property* Find(std::string_view name, Object** holder = nullptr);
    // Makes or replaces an own property without setters, watchers or read-only checks.
    void Define(std::string_view name, const Value& value, uint32_t flags = 0);
    // A native method (DontEnum, as the built-in classes' methods are).
    void DefineNative(std::string_view name, NativeFunction function,
                      uint32_t flags = PropFlag::DontEnum);
    // addProperty.
    virtual void DefineAccessor(std::string_view name, Object* getter, Object* setter,
                                uint32_t flags = 0);
    // watch / unwatch: the callback is called as callback(name, old, new, userData) and its
    // result is stored.
    virtual bool Watch(std::string_view name, Object* callback, const Value& userData);
    bool Unwatch(std::string_view name);
    // ASSetPropFlags on one own property; false when absent.
    virtual bool SetFlags(std::string_view name, uint32_t set, uint32_t clear);
    // ASSetPropFlags with a null name list: every own property.
    virtual void SetAllFlags(uint32_t set, uint32_t clear);
    // Every own property's name as first written, hidden or not, in insertion order.
    virtual void AllOwnNames(std::vector<std::string>& out);

    // The names for..in sees on this object alone (own, enumerable and visible to the movie's
    // version), oldest first: Flash Player stacks them in this order, the object's own before its
    // prototype's, and for..in visits them from the top (the newest first). Display objects add
    // their children.
    virtual void OwnKeys(std::vector<std::string>& out);

    // Functions (Function.h) answer these.
    virtual bool IsCallable() const { return false; }
    virtual Value Call(const Value& self, std::span<const Value> args);
    // typeof: "object", "function", "movieclip".
    virtual std::string_view TypeOfName() const { return "object"; }

    // The display object a movie clip, button or text field object stands for; null for every
    // other object and for a clip object whose display object is gone.
    virtual display::DisplayObject* AsDisplayObject() { return nullptr; }
    // A display object's script object converts to its target path ("_level0.a.b") instead of
    // calling toString; false for every other object.
    virtual bool TargetPath(std::string& /*out*/) { return false; }

    // The primitive a wrapper object holds (new Number(1), new String("a"), new Boolean(true),
    // a Date's time value).
    std::optional<Value> primitive;
    // Interfaces the objects made by this prototype's constructor implement (`implements`).
    std::vector<Object*> interfaces;

    // Files the names again after the movie's version changed case sensitivity.
    void Reindex();

    // The collector: what this object keeps alive.
    virtual void MarkChildren(Marker& marker);
    bool marked = false;

protected:
    // The key a name is stored under: the name itself from SWF 7 on, else its lower case.
    std::string Key(std::string_view name) const;
    // The same as a view: `buffer` holds the key when it differs from the name.
    std::string_view KeyView(std::string_view name, std::string& buffer) const;
    bool VisibleToMovie(uint32_t flags) const;

private:
    struct Entry {
        std::string name;  // as first written
        Property property;
        bool deleted = false;
    };
    struct Watcher {
        Object* callback = nullptr;
        Value userData;
        // The callback is running: an assignment it makes to the same property is not watched.
        bool running = false;
    };

    Machine& machine_;
    Object* proto_;
    ObjectKind kind_;
    // Insertion order; a deleted entry stays as a hole until the table is compacted.
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> index_;
    std::unordered_map<std::string, Watcher> watchers_;
};

// Arrays. Flash Player's array elements are ordinary properties named by index: they can be
// absent (holes), carry ASSetPropFlags flags, and for..in visits them in the order they were
// made; `length` follows the highest index. An array keeps its elements in a dense vector while
// they are exactly the properties 0..n-1 made in index order after every other own property,
// with no flags (holes only past the last element, up to `length`); anything else (a hole
// inside, an element made out of order, flags on an element, a watcher on one, a named property
// made after the elements) moves the elements into the property table for good.
class ArrayObject : public Object {
public:
    ArrayObject(Machine& machine, std::vector<Value> elements = {});

    Value Get(std::string_view name) override;
    void Set(std::string_view name, const Value& value) override;
    bool Delete(std::string_view name) override;
    bool HasOwnProperty(std::string_view name) override;
    void OwnKeys(std::vector<std::string>& out) override;
    void AllOwnNames(std::vector<std::string>& out) override;
    bool SetFlags(std::string_view name, uint32_t set, uint32_t clear) override;
    void SetAllFlags(uint32_t set, uint32_t clear) override;
    bool Watch(std::string_view name, Object* callback, const Value& userData) override;
    // An accessor named by an index answers reads of that name; the element stays beside it
    // (pop, join and the other methods see the element).
    void DefineAccessor(std::string_view name, Object* getter, Object* setter,
                        uint32_t flags = 0) override;
    void MarkChildren(Marker& marker) override;

    size_t Length() const { return length_; }
    // An element as a movie reads it (a hole reads through the prototype chain).
    Value GetElement(size_t index);
    // An own element at `index` exists.
    bool HasElement(size_t index);
    // As assigning a[index] and delete a[index] do.
    void SetElement(size_t index, const Value& value);
    bool DeleteElement(size_t index);
    // As assigning `length`: a shorter length deletes the elements past it.
    void SetLength(size_t length);
    // The elements when the array is dense without holes (every index below the length is an
    // element made in order), for reading; null otherwise.
    const std::vector<Value>* DenseElements() const {
        return !sparse_ && dense_.size() == length_ ? &dense_ : nullptr;
    }
    // Replaces the element values in place, keeping which elements exist and their order;
    // only for a dense array without holes and `values` of its length.
    void OverwriteDense(std::vector<Value> values) { dense_ = std::move(values); }

private:
    void MakeSparse();
    void CheckIndex(size_t index);

    std::vector<Value> dense_;
    size_t length_ = 0;
    bool sparse_ = false;
    bool indexAccessors_ = false;
};

// The collector's marking pass: Mark(object) keeps an object and what it reaches alive.
class Marker {
public:
    void Mark(Object* object);
    void Mark(const Value& value) {
        if (value.IsObject()) Mark(value.GetObject());
    }
    // Marks everything reached so far; called by the heap after the roots.
    void Drain();

private:
    std::vector<Object*> pending_;
};

}  // namespace flash::avm1
