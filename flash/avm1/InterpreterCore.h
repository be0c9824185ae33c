// The interpreter's inner parts, shared by its two source files: a running block's frame, the
// reader of action records, and the operations the action loop calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm1/Interpreter.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/ScriptFunction.h"

namespace flash::display {
class MovieClip;
}

namespace flash::avm1 {

// One running block or function call.
struct Frame {
    std::span<const uint8_t> code;
    ScopePtr scope;
    // The clip the code acts on (its script object) and its display object, changed by
    // SetTarget; the original ones come back with an empty target.
    Object* target = nullptr;
    display::MovieClip* clip = nullptr;
    Object* originalTarget = nullptr;
    display::MovieClip* originalClip = nullptr;
    // The clip the code belongs to (the original one), held weakly: once it has left the
    // stage, the code ends after its next call (Flash Player's rule).
    std::weak_ptr<display::DisplayObject> base;
    // The player's path epoch when the targets were last checked against the stage.
    uint64_t pathEpoch = 0;
    // tellTarget named no clip: names and the timeline act on _level0, and the properties of
    // the target ("" in GetProperty and SetProperty) are not there.
    bool targetInvalid = false;
    Value self;
    // A DefineFunction2 call's own registers. The ones past them, and every register of other
    // code, are the four of the block the call came from (`blockRegisters` of a block).
    std::vector<Value> registers;
    Value* sharedRegisters = nullptr;
    Value blockRegisters[4];
    std::shared_ptr<const std::vector<Value>> constants;
    // A function call: its locals, its arguments object (made on first use), the function and
    // the object it was found on.
    bool isFunction = false;
    Object* activation = nullptr;
    Object* arguments = nullptr;
    ScriptFunction* callee = nullptr;
    Object* caller = nullptr;
    Object* home = nullptr;
    // Where `home` was on the chain of `this` at the call (-1: not on it).
    int homeDepth = -1;
    bool argumentsVisible = true;
    bool superVisible = true;
    // `this` by name: a function that suppresses it or keeps it in a register finds its clip.
    bool thisVisible = true;
    std::span<const Value> args;
    Value returnValue;
    size_t stackBase = 0;
    int withDepth = 0;
    int tryDepth = 0;
};

constexpr size_t kSharedRegisters = 4;

// The register `index` names in `f`, or null past every register.
inline Value* RegisterSlot(Frame& f, size_t index) {
    if (index < f.registers.size()) return &f.registers[index];
    if (f.sharedRegisters && index < kSharedRegisters) return &f.sharedRegisters[index];
    return nullptr;
}

// How a range of actions ended.
enum class Flow : uint8_t {
    Next,    // ran off the end of the range
    Jump,    // a jump left the range; the enclosing range takes over at `pc`
    Return,  // Return ran
    End,     // the block ends (End action, a malformed record)
};

// A reader over one action record's payload; every read is checked.
class Payload {
public:
    explicit Payload(std::span<const uint8_t> data) : data_(data) {}
    bool U8(uint8_t& v) {
        if (pos_ + 1 > data_.size()) return false;
        v = data_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (pos_ + 2 > data_.size()) return false;
        v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (pos_ + 4 > data_.size()) return false;
        v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 |
            uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool String(std::string& s) {
        if (pos_ >= data_.size()) return false;
        const void* end = std::memchr(data_.data() + pos_, 0, data_.size() - pos_);
        if (!end) return false;
        const size_t n = size_t(static_cast<const uint8_t*>(end) - (data_.data() + pos_));
        s.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n + 1;
        return true;
    }
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// The operations of the action loop that do not move the program counter.
struct Ops {
    Interpreter& in;
    Machine& m;

    // ---- the stack ----
    std::vector<Value>& Stack() { return in.stack_; }
    void Push(Value v);
    Value Pop(Frame& f);
    Value Top(Frame& f);

    // ---- names and paths ----
    bool NameIs(std::string_view name, std::string_view keyword) const;
    // `holder`, when given, receives the object a path's last name was read from (null for a
    // plain name or a clip path).
    Value GetVariable(Frame& f, const std::string& name, Object** holder = nullptr);
    void SetVariable(Frame& f, const std::string& name, const Value& value);
    // A plain name through the scope chain; `found` tells whether any scope had it, `holder`
    // gets the object it was found on (for a function's `this`).
    Value Resolve(Frame& f, std::string_view name, bool* found = nullptr,
                  Object** holder = nullptr);
    void SetOnScope(Frame& f, std::string_view name, const Value& value);
    void DefineLocal(Frame& f, std::string_view name, const Value& value, bool declareOnly);
    bool DeleteVariable(Frame& f, std::string_view name);
    // A target path from `start`; null when it leads nowhere.
    // `primitive` (when given) is set when a step of the path reached a string, number or
    // boolean.
    Object* ResolvePath(Frame* f, Object* start, std::string_view path,
                        bool* primitive = nullptr);
    // A target given as a value (a clip object, or a path from the current target).
    Object* TargetOf(Frame& f, const Value& target);
    // _root for the running code: from `this` when it is a display object, else from the clip
    // the code belongs to (_lockroot decides); _level0 without a frame.
    Object* RootObject(Frame* f = nullptr);
    Object* LevelObject(int level);
    Object* ArgumentsOf(Frame& f);
    Object* SuperOf(Frame& f);

    // ---- values ----
    Value Bool(bool b) const;
    Value Add2(const Value& a, const Value& b);
    Value Less(const Value& a, const Value& b);
    bool AbstractEquals(const Value& a, const Value& b);
    bool StrictEquals(const Value& a, const Value& b) const;
    bool InstanceOf(const Value& object, const Value& constructor);
    std::string TypeOf(const Value& v) const;
    Value ToPrimitiveForAdd(const Value& v);
    Value ToPrimitiveNumberHint(const Value& v);
    std::string Concat(const std::string& a, const std::string& b);
    void Enumerate(Object* object);

    // ---- calls ----
    Value CallValue(Frame& f, const Value& function, const Value& self, Object* home,
                    std::span<const Value> args);
    std::vector<Value> PopArgs(Frame& f);

    // ---- the timeline ----
    display::MovieClip* ClipOf(Object* object) const;
    void GotoFrameValue(Frame& f, const Value& frame, bool play, uint16_t bias);
    bool FrameLoaded(Frame& f, const Value& frame);
    void SetTarget(Frame& f, Object* target);
    // tellTarget with a path that led nowhere.
    void SetInvalidTarget(Frame& f);
    // After clips left the stage: a removed target gives way to the clip the code belongs to,
    // and a removed clip of the code to _level0 (Flash Player's rule for orphaned code).
    void FollowRemovedClips(Frame& f);
    void CallFrame(Frame& f, const Value& frame);
    // getURL: "FSCommand:quit" ends the movie; other commands and URLs are logged.
    void GetUrl(std::string_view url, std::string_view target);
};

// Property names of GetProperty and SetProperty by index; empty past the table.
std::string_view PropertyName(int index);

// Strings as the movie's version counts them: bytes before SWF 6, characters after.
size_t StringLength(std::string_view s, bool characters);
std::string Substring(std::string_view s, double index1, double count, bool characters);

}  // namespace flash::avm1
