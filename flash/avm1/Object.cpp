/*
 * Stores an object's properties and walks its prototype chain with the rules Flash Player uses.
 * Properties sit in an insertion-ordered vector, and a map goes from the normalized key to the
 * entry's slot; below SWF 7 the key is lower-cased, so "X" and "x" share a slot, while the entry
 * keeps its name as first written for enumeration. Deletion leaves holes that are compacted later.
 * Reads fall from own properties through the chain to __resolve. Writes run a watcher first, then
 * any setter found on the chain, and only then store. ArrayObject keeps elements in a dense vector
 * until a hole, a later named property, flags or a watch moves them into the ordinary table for
 * good. Marker marks reachable objects with an explicit stack.
 */
#include "flash/avm1/Object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "common/text/CaseCompare.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {

namespace {

// Prototype chains are walked at most this deep (a movie can make them cyclic); a lookup that
// goes deeper stops the script, as Flash Player stops it.
constexpr int kMaxChain = 256;

// Callers throw this only when a walk has used all kMaxChain steps and an object is still left.
[[noreturn]] void ChainTooLong() { throw ScriptAbort{"a prototype chain is longer than 256"}; }

// Watchers and setters nest at most this deep before the assignment is dropped.
constexpr int kMaxAccessorDepth = 64;

// An array index: decimal digits without sign or leading zeros, below 2^31.
bool ArrayIndex(std::string_view name, size_t& index) {
    // More than 10 digits cannot be below 2^31; "2147483648" passes the length test and fails the
    // range test. "0" is an index, but "01" and "-1" are not.
    if (name.empty() || name.size() > 10) return false;
    if (name.size() > 1 && name[0] == '0') return false;
    uint64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint64_t(c - '0');
    }
    if (n >= 0x80000000u) return false;
    index = size_t(n);
    return true;
}

// When the machine is not case-sensitive, only ASCII letters are folded, so "__PROTO__" also
// matches.
bool IsProtoName(std::string_view name, bool caseSensitive) {
    return caseSensitive ? name == "__proto__" : text::EqualsIgnoreAsciiCase(name, "__proto__");
}

}  // namespace

Object::Object(Machine& machine, Object* proto, ObjectKind kind)
    : machine_(machine), proto_(proto), kind_(kind) {}

Object::~Object() = default;

// The normalized key of a name. From SWF 7 the name is used unchanged. Below that, A to Z are
// lower-cased, as in "myClip" becoming "myclip". SWF 6 also lower-cases two- and three-byte UTF-8
// units; earlier versions copy bytes of 0x80 and above unchanged. The result views either `name`
// or `buffer`, so both must outlive it.
std::string_view PropertyKey(std::string_view name, int swfVersion, std::string& buffer) {
    if (swfVersion >= 7) return name;
    size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The scan stops at the first byte that may change; when none does, the name is returned
        // with no copy.
        if ((c >= 'A' && c <= 'Z') || c >= 0x80) break;
        ++i;
    }
    if (i == name.size()) return name;
    buffer.assign(name.data(), i);
    const bool unicode = swfVersion >= 6;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80 || !unicode) {
            buffer.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : char(c));
            ++i;
            continue;
        }
        // Two- and three-byte UTF-8 sequences are the units the case mapping covers; anything
        // else (longer sequences, stray bytes) stays as it is.
        char32_t unit = 0;
        size_t length = 0;
        if ((c & 0xE0) == 0xC0 && i + 1 < name.size() && (name[i + 1] & 0xC0) == 0x80) {
            unit = char32_t((c & 0x1F) << 6 | (name[i + 1] & 0x3F));
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < name.size() && (name[i + 1] & 0xC0) == 0x80 &&
                   (name[i + 2] & 0xC0) == 0x80) {
            unit = char32_t((c & 0x0F) << 12 | (name[i + 1] & 0x3F) << 6 | (name[i + 2] & 0x3F));
            length = 3;
        }
        // Overlong encodings, which decode below the range their length allows, are copied as a
        // single raw byte. Their continuation bytes then fall into this branch one by one as well.
        if (length == 0 || unit < 0x80 || (length == 3 && unit < 0x800)) {
            buffer.push_back(char(c));
            ++i;
            continue;
        }
        // The lower-cased unit is encoded again and may need a different number of bytes than the
        // source.
        const char32_t lower = ToLowerUnit(char16_t(unit));
        if (lower < 0x80) {
            buffer.push_back(char(lower));
        } else if (lower < 0x800) {
            buffer.push_back(char(0xC0 | (lower >> 6)));
            buffer.push_back(char(0x80 | (lower & 0x3F)));
        } else {
            buffer.push_back(char(0xE0 | (lower >> 12)));
            buffer.push_back(char(0x80 | ((lower >> 6) & 0x3F)));
            buffer.push_back(char(0x80 | (lower & 0x3F)));
        }
        i += length;
    }
    return buffer;
}

std::string Object::Key(std::string_view name) const {
    std::string buffer;
    const std::string_view key = PropertyKey(name, machine_.SwfVersion(), buffer);
    // The data pointers tell whether PropertyKey wrote into the buffer or gave back `name`.
    if (key.data() == buffer.data()) return buffer;
    return std::string(key);
}

std::string_view Object::KeyView(std::string_view name, std::string& buffer) const {
    return PropertyKey(name, machine_.SwfVersion(), buffer);
}

// Each OnlySwf flag hides a property from movies below that version. NotSwf6 hides it from version
// 6 only.
bool Object::VisibleToMovie(uint32_t flags) const {
    const int version = machine_.SwfVersion();
    if ((flags & PropFlag::OnlySwf6Up) && version < 6) return false;
    if ((flags & PropFlag::NotSwf6) && version == 6) return false;
    if ((flags & PropFlag::OnlySwf7Up) && version < 7) return false;
    if ((flags & PropFlag::OnlySwf8Up) && version < 8) return false;
    if ((flags & PropFlag::OnlySwf9Up) && version < 9) return false;
    if ((flags & PropFlag::OnlySwf10Up) && version < 10) return false;
    return true;
}

// The pointer it returns points into entries_, so it is good only until the next call that adds
// entries, compacts them or reindexes.
Property* Object::FindOwn(std::string_view name) {
    if (index_.empty()) return nullptr;
    std::string buffer;
    const auto it = index_.find(KeyView(name, buffer));
    if (it == index_.end()) return nullptr;
    Entry& entry = entries_[it->second];
    // A hidden property keeps its slot but reads as absent.
    if (!VisibleToMovie(entry.property.flags)) return nullptr;
    return &entry.property;
}

// `holder` receives the object that owns the property, which setters need as the call's origin.
Property* Object::Find(std::string_view name, Object** holder) {
    Object* object = this;
    for (int depth = 0; object && depth < kMaxChain; ++depth) {
        if (Property* p = object->FindOwn(name)) {
            if (holder) *holder = object;
            return p;
        }
        object = object->proto_;
    }
    // An object still left after the loop means the depth limit stopped the walk, not the chain's
    // end.
    if (object) ChainTooLong();
    return nullptr;
}

bool Object::HasProperty(std::string_view name) {
    Object* object = this;
    for (int depth = 0; object && depth < kMaxChain; ++depth) {
        if (object->HasOwnProperty(name)) return true;
        object = object->proto_;
    }
    if (object) ChainTooLong();
    return false;
}

bool Object::HasOwnProperty(std::string_view name) {
    // __proto__ counts as own whenever there is a prototype, even with nothing stored under that
    // name.
    if (IsProtoName(name, machine_.CaseSensitive())) return proto_ != nullptr;
    // A property hidden from the movie's version still counts as the object's own.
    if (index_.empty()) return false;
    std::string buffer;
    return index_.contains(KeyView(name, buffer));
}

Value Object::Get(std::string_view name) {
    // Unless a property is stored under that name, reading __proto__ gives the prototype slot
    // itself.
    if (IsProtoName(name, machine_.CaseSensitive()) && !FindOwn(name)) {
        return proto_ ? Value(proto_) : Value();
    }
    // Own properties first (a subclass's Get may add its own on top), then the chain, where a
    // subclass's overridden Get (arrays, clips) answers for its level.
    if (Property* p = FindOwn(name)) {
        // An accessor with only a setter reads as undefined. A getter is called with this object
        // as `this` and the owning object as its origin.
        if (p->getter || p->setter) {
            if (!p->getter) return Value();
            return machine_.CallFrom(Value(p->getter), Value(this), this, {});
        }
        return p->value;
    }
    Object* object = proto_;
    for (int depth = 0; object && depth < kMaxChain; ++depth) {
        if (Property* p = object->FindOwn(name)) {
            if (p->getter || p->setter) {
                if (!p->getter) return Value();
                return machine_.CallFrom(Value(p->getter), Value(this), object, {});
            }
            return p->value;
        }
        if (object->Kind() == ObjectKind::Array || object->AsDisplayObject()) {
            // Arrays' elements and display objects' properties live outside the table.
            if (object->HasOwnProperty(name)) return object->Get(name);
        }
        object = object->proto_;
    }
    if (object) ChainTooLong();
    // Reached only when no level of the chain has the property.
    return Resolve(name);
}

Value Object::Resolve(std::string_view name) {
    // A property found nowhere is asked of __resolve, when the object has one.
    const bool caseSensitive = machine_.CaseSensitive();
    // Reading __resolve itself never falls back to a resolver, so a missing __resolve cannot ask
    // itself.
    if (caseSensitive ? name == "__resolve" : text::EqualsIgnoreAsciiCase(name, "__resolve")) {
        return Value();
    }
    // The nearest stored __resolve that is an object other than a clip answers; accessors,
    // primitives and clips are passed over.
    Value resolver;
    Object* object = this;
    for (int depth = 0; object && depth < kMaxChain; ++depth, object = object->proto_) {
        Property* p = object->FindOwn("__resolve");
        if (!p || p->getter || p->setter) continue;
        Object* candidate = p->value.GetObject();
        if (!candidate || candidate->AsDisplayObject()) continue;
        resolver = p->value;
        break;
    }
    if (!resolver.IsObject()) return Value();
    // The resolver gets the missing name, as written, as its only argument.
    const Value args[] = {Value(std::string(name))};
    return machine_.Call(resolver, Value(this), args);
}

void Object::Set(std::string_view name, const Value& value) {
    // Writing __proto__ replaces the prototype at once, without watchers or setters being
    // involved.
    if (IsProtoName(name, machine_.CaseSensitive()) && !FindOwn(name)) {
        proto_ = value.GetObject();
        return;
    }
    // The depth counter is shared by all objects on the thread, and Nest lowers it again on
    // exceptions. The first 65 nested Sets run, and a 66th is dropped without notice.
    static thread_local int depth = 0;
    if (depth > kMaxAccessorDepth) return;
    struct Nest {
        Nest() { ++depth; }
        ~Nest() { --depth; }
    } nest;

    Value stored = value;
    if (!watchers_.empty()) {
        const auto w = watchers_.find(Key(name));
        // `running` stops a watcher from firing again for the assignments it makes itself. The
        // callback's return value, not the assigned value, is what gets stored.
        if (w != watchers_.end() && !w->second.running && w->second.callback) {
            Object* callback = w->second.callback;
            const Value userData = w->second.userData;
            // The old value is what a read gives, inherited ones included; a getter is not
            // asked (the property's own slot, undefined, is passed).
            Property* current = Find(name);
            const Value old = current && (current->getter || current->setter) ? Value() : Get(name);
            w->second.running = true;
            const Value args[] = {Value(std::string(name)), old, value, userData};
            try {
                stored = machine_.Call(Value(callback), Value(this), args);
            } catch (const ScriptThrow&) {
                // A watcher that throws leaves the property undefined.
                const auto again = watchers_.find(Key(name));
                if (again != watchers_.end()) again->second.running = false;
                if (Property* own = FindOwn(name); own && !own->getter && !own->setter &&
                    !(own->flags & PropFlag::ReadOnly)) {
                    own->value = Value();
                }
                throw;
            } catch (...) {
                const auto again = watchers_.find(Key(name));
                if (again != watchers_.end()) again->second.running = false;
                throw;
            }
            const auto again = watchers_.find(Key(name));
            if (again != watchers_.end()) again->second.running = false;
        }
    }

    Object* holder = nullptr;
    // An accessor anywhere on the chain takes the write. It gets the watcher's result, and a
    // property with a getter but no setter ignores the write.
    if (Property* p = Find(name, &holder); p && (p->getter || p->setter)) {
        if (p->setter) {
            Object* setter = p->setter;
            const Value args[] = {stored};
            machine_.CallFrom(Value(setter), Value(this), holder, args);
        }
        return;
    }
    // Only own plain properties are updated in place; an inherited plain property is shadowed by a
    // new own entry.
    const std::string key = Key(name);
    const auto it = index_.find(key);
    if (it != index_.end()) {
        Property& p = entries_[it->second].property;
        if (!VisibleToMovie(p.flags)) {
            // A property the movie cannot see is replaced by a fresh one.
            p = Property{stored, nullptr, nullptr, 0};
            return;
        }
        // Writes to ReadOnly properties are dropped without an error.
        if (p.flags & PropFlag::ReadOnly) return;
        p.value = stored;
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.push_back(Entry{std::string(name), Property{stored, nullptr, nullptr, 0}, false});
}

// Hidden and DontDelete properties report false and stay. Otherwise the entry becomes a hole that
// enumeration skips.
bool Object::Delete(std::string_view name) {
    const auto it = index_.find(Key(name));
    if (it == index_.end()) return false;
    Entry& entry = entries_[it->second];
    if (!VisibleToMovie(entry.property.flags)) return false;
    if (entry.property.flags & PropFlag::DontDelete) return false;
    entry.deleted = true;
    entry.property = Property{};
    index_.erase(it);
    // Compact when holes make up half the table.
    if (entries_.size() > 16 && index_.size() * 2 < entries_.size()) {
        std::vector<Entry> kept;
        kept.reserve(index_.size());
        for (Entry& e : entries_) {
            if (!e.deleted) kept.push_back(std::move(e));
        }
        entries_ = std::move(kept);
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(Key(entries_[i].name), i);
    }
    return true;
}

// Define skips watchers, setters and ReadOnly. It replaces the whole property, accessors and flags
// included, and keeps its position in enumeration order.
void Object::Define(std::string_view name, const Value& value, uint32_t flags) {
    const std::string key = Key(name);
    const auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].property = Property{value, nullptr, nullptr, flags};
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.push_back(Entry{std::string(name), Property{value, nullptr, nullptr, flags}, false});
}

void Object::DefineNative(std::string_view name, NativeFunction function, uint32_t flags) {
    Define(name, Value(machine_.NewNative(std::move(function))), flags);
}

// A new accessor property stores no value; reads go only through the getter.
void Object::DefineAccessor(std::string_view name, Object* getter, Object* setter,
                            uint32_t flags) {
    const std::string key = Key(name);
    const auto it = index_.find(key);
    if (it != index_.end()) {
        // addProperty over an existing property keeps its flags.
        Property& p = entries_[it->second].property;
        p.value = Value();
        p.getter = getter;
        p.setter = setter;
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.push_back(Entry{std::string(name), Property{Value(), getter, setter, flags}, false});
}

bool Object::Watch(std::string_view name, Object* callback, const Value& userData) {
    if (!callback) return false;
    // An existing watcher keeps its `running` state; only its callback and data are replaced. A
    // null callback is refused.
    Watcher& w = watchers_[Key(name)];
    w.callback = callback;
    w.userData = userData;
    return true;
}

bool Object::Unwatch(std::string_view name) { return watchers_.erase(Key(name)) > 0; }

// Flags change on hidden properties too, but a name with no stored property reports false.
bool Object::SetFlags(std::string_view name, uint32_t set, uint32_t clear) {
    const auto it = index_.find(Key(name));
    if (it == index_.end()) return false;
    Property& p = entries_[it->second].property;
    p.flags = (p.flags & ~clear) | set;
    return true;
}

void Object::SetAllFlags(uint32_t set, uint32_t clear) {
    for (Entry& e : entries_) {
        if (!e.deleted) e.property.flags = (e.property.flags & ~clear) | set;
    }
}

// Names come in insertion order, as first spelled, skipping DontEnum and hidden properties.
void Object::OwnKeys(std::vector<std::string>& out) {
    for (const Entry& e : entries_) {
        if (e.deleted) continue;
        if (e.property.flags & PropFlag::DontEnum) continue;
        if (!VisibleToMovie(e.property.flags)) continue;
        out.push_back(e.name);
    }
}

// Every live name, hidden and DontEnum ones included.
void Object::AllOwnNames(std::vector<std::string>& out) {
    for (const Entry& e : entries_) {
        if (!e.deleted) out.push_back(e.name);
    }
}

// Recomputes every key with the current rules and drops deleted entries; used when the keys may
// have changed, such as for another SwfVersion.
void Object::Reindex() {
    index_.clear();
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (Entry& e : entries_) {
        if (!e.deleted) kept.push_back(std::move(e));
    }
    entries_ = std::move(kept);
    // The newest of names that now compare equal wins.
    for (size_t i = 0; i < entries_.size(); ++i) index_[Key(entries_[i].name)] = i;
    std::unordered_map<std::string, Watcher> watchers;
    for (auto& [name, w] : watchers_) watchers[Key(name)] = w;
    watchers_ = std::move(watchers);
}

// A plain object called as a function gives undefined.
Value Object::Call(const Value&, std::span<const Value>) { return Value(); }

// Hands every reference the object holds to the marker: prototype, live values, accessors, watcher
// callbacks and data, wrapped primitive and interfaces.
void Object::MarkChildren(Marker& marker) {
    marker.Mark(proto_);
    for (const Entry& e : entries_) {
        if (e.deleted) continue;
        marker.Mark(e.property.value);
        marker.Mark(e.property.getter);
        marker.Mark(e.property.setter);
    }
    for (const auto& [name, w] : watchers_) {
        marker.Mark(w.callback);
        marker.Mark(w.userData);
    }
    if (primitive) marker.Mark(*primitive);
    for (Object* i : interfaces) marker.Mark(i);
}

// ---- arrays ----

ArrayObject::ArrayObject(Machine& machine, std::vector<Value> elements_)
    : Object(machine, machine.Protos().arrayProto, ObjectKind::Array),
      dense_(std::move(elements_)),
      length_(dense_.size()) {}

namespace {
bool IsLengthName(std::string_view name, bool caseSensitive) {
    return caseSensitive ? name == "length" : text::EqualsIgnoreAsciiCase(name, "length");
}
}  // namespace

// Fails the whole script rather than growing an array to `limit` elements or more.
void ArrayObject::CheckIndex(size_t index) {
    const size_t limit = GetMachine().GetLimits().maxArrayLength;
    if (index >= limit) {
        throw ScriptAbort{"an array grew past " + std::to_string(limit) + " elements"};
    }
}

// One-way: the elements become ordinary properties "0", "1" and so on, and all later element
// access goes through the property table. length_ is kept separately.
void ArrayObject::MakeSparse() {
    if (sparse_) return;
    sparse_ = true;
    std::vector<Value> elements = std::move(dense_);
    dense_.clear();
    dense_.shrink_to_fit();
    // The elements are newer than every named property, so they go after them.
    for (size_t i = 0; i < elements.size(); ++i) Object::Define(std::to_string(i), elements[i]);
}

Value ArrayObject::Get(std::string_view name) {
    size_t index = 0;
    // In dense mode indices are served from the vector, unless an accessor was defined on an index
    // name and is stored for this one.
    if (!sparse_ && ArrayIndex(name, index) && index < dense_.size()) {
        if (indexAccessors_ && Object::FindOwn(name)) return Object::Get(name);
        return dense_[index];
    }
    // length comes from length_ unless a property named length is stored.
    if (IsLengthName(name, GetMachine().CaseSensitive()) && !Object::FindOwn(name)) {
        return Value(double(length_));
    }
    return Object::Get(name);
}

// Dense storage stays dense only while writes land inside it or exactly at its end. For example,
// with 3 elements a write to "3" appends, but a write to "5" makes the array sparse and sets
// length_ to 6.
void ArrayObject::Set(std::string_view name, const Value& value) {
    Machine& machine = GetMachine();
    size_t index = 0;
    if (ArrayIndex(name, index)) {
        CheckIndex(index);
        if (!sparse_) {
            if (index < dense_.size()) {
                dense_[index] = value;
                return;
            }
            if (index == dense_.size()) {
                dense_.push_back(value);
                length_ = std::max(length_, dense_.size());
                return;
            }
            MakeSparse();
        }
        Object::Set(name, value);
        // If a setter on the chain took the write, no own element exists and the length stays.
        if (index >= length_ && Object::FindOwn(name)) length_ = index + 1;
        return;
    }
    if (IsLengthName(name, machine.CaseSensitive())) {
        const double n = machine.ToNumber(value);
        // NaN and negative lengths are ignored; 3.7 becomes 3.
        if (std::isnan(n) || n < 0) return;
        const double length = std::floor(n);
        if (length > double(machine.GetLimits().maxArrayLength)) {
            throw ScriptAbort{"an array's length was set past " +
                              std::to_string(machine.GetLimits().maxArrayLength)};
        }
        SetLength(size_t(length));
        return;
    }
    // A named property made after the elements changes their order in for..in.
    if (!sparse_ && !dense_.empty() && !Object::FindOwn(name)) MakeSparse();
    Object::Set(name, value);
}

// Deleting the last element pops it while length_ stays, so deleting "2" from [1,2,3] leaves 2
// elements with length 3. Deleting one in the middle makes the array sparse.
bool ArrayObject::Delete(std::string_view name) {
    size_t index = 0;
    if (!sparse_ && ArrayIndex(name, index)) {
        if (index >= dense_.size()) return false;
        // The element goes; the length stays.
        if (index + 1 == dense_.size()) {
            dense_.pop_back();
            return true;
        }
        MakeSparse();
        return Object::Delete(name);
    }
    // The built-in length cannot be deleted; only a stored length property can.
    if (IsLengthName(name, GetMachine().CaseSensitive()) && !Object::FindOwn(name)) return false;
    return Object::Delete(name);
}

bool ArrayObject::HasOwnProperty(std::string_view name) {
    size_t index = 0;
    if (!sparse_ && ArrayIndex(name, index)) return index < dense_.size();
    // length always counts as an own property.
    if (IsLengthName(name, GetMachine().CaseSensitive())) return true;
    return Object::HasOwnProperty(name);
}

void ArrayObject::OwnKeys(std::vector<std::string>& out) {
    Object::OwnKeys(out);
    if (sparse_) return;
    // Named properties are listed before the elements, matching insertion order, because any later
    // named property has already made the array sparse.
    for (size_t i = 0; i < dense_.size(); ++i) out.push_back(std::to_string(i));
}

void ArrayObject::AllOwnNames(std::vector<std::string>& out) {
    Object::AllOwnNames(out);
    if (sparse_) return;
    for (size_t i = 0; i < dense_.size(); ++i) out.push_back(std::to_string(i));
}

bool ArrayObject::SetFlags(std::string_view name, uint32_t set, uint32_t clear) {
    size_t index = 0;
    // An element needs a real property to hold flags, so the array becomes sparse; an index past
    // the end reports false.
    if (!sparse_ && ArrayIndex(name, index)) {
        if (index >= dense_.size()) return false;
        MakeSparse();
    }
    return Object::SetFlags(name, set, clear);
}

void ArrayObject::SetAllFlags(uint32_t set, uint32_t clear) {
    if (!dense_.empty()) MakeSparse();
    Object::SetAllFlags(set, clear);
}

bool ArrayObject::Watch(std::string_view name, Object* callback, const Value& userData) {
    size_t index = 0;
    // Dense writes skip Object::Set, where watchers run, so watching any index moves the elements
    // into the table.
    if (ArrayIndex(name, index)) MakeSparse();
    return Object::Watch(name, callback, userData);
}

void ArrayObject::DefineAccessor(std::string_view name, Object* getter, Object* setter,
                                 uint32_t flags) {
    size_t index = 0;
    if (ArrayIndex(name, index)) indexAccessors_ = true;
    Object::DefineAccessor(name, getter, setter, flags);
}

Value ArrayObject::GetElement(size_t index) {
    if (!sparse_ && index < dense_.size()) return dense_[index];
    // Holes and sparse elements go through Get, so they can be inherited or resolved.
    return Get(std::to_string(index));
}

bool ArrayObject::HasElement(size_t index) {
    if (!sparse_) return index < dense_.size();
    return Object::HasOwnProperty(std::to_string(index));
}

// Writes in range go straight to the vector; all other writes go through Set, with its sparse and
// length rules.
void ArrayObject::SetElement(size_t index, const Value& value) {
    if (!sparse_ && index < dense_.size()) {
        dense_[index] = value;
        return;
    }
    Set(std::to_string(index), value);
}

bool ArrayObject::DeleteElement(size_t index) { return Delete(std::to_string(index)); }

// Growing a dense array only raises length_, and the missing indices read through Object::Get. In
// sparse mode, index properties at or past the new length are removed, except DontDelete ones.
void ArrayObject::SetLength(size_t length) {
    CheckIndex(length > 0 ? length - 1 : 0);
    if (!sparse_) {
        if (length < dense_.size()) dense_.resize(length);
        length_ = length;
        return;
    }
    if (length < length_) {
        std::vector<std::string> names;
        Object::AllOwnNames(names);
        for (const std::string& name : names) {
            size_t index = 0;
            if (ArrayIndex(name, index) && index >= length) Object::Delete(name);
        }
    }
    length_ = length;
}

// Dense elements live outside the property table, so they are marked here.
void ArrayObject::MarkChildren(Marker& marker) {
    Object::MarkChildren(marker);
    for (const Value& v : dense_) marker.Mark(v);
}

// ---- the collector's marking ----

void Marker::Mark(Object* object) {
    // The marked flag makes each object queue once, so cycles end. The pending list replaces
    // recursion, so deep graphs cannot overflow the stack.
    if (!object || object->marked) return;
    object->marked = true;
    pending_.push_back(object);
}

// Each MarkChildren may queue more objects, so the loop runs until nothing is pending.
void Marker::Drain() {
    while (!pending_.empty()) {
        Object* object = pending_.back();
        pending_.pop_back();
        object->MarkChildren(*this);
    }
}

}  // namespace flash::avm1
