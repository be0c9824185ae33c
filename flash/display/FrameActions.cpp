/*
 * Runs a block of frame actions with a small AVM1 interpreter that models only timeline control.
 * ActionCursor walks the records of the block, PayloadReader decodes each record's payload with
 * bounds checks, and Interpreter::Execute dispatches on the action code. The interpreter keeps
 * three things: a stack of Values from Push, the constant pool, and a current target clip that
 * SetTarget and SetTarget2 change. ResolveTarget turns slash or dot paths into clips for SetTarget
 * and GotoFrame2. RunFrameActions builds a fresh Interpreter for each block, so stack, constants
 * and target never carry over, and TimelineActions hands out one shared ScriptMachine that
 * forwards to it.
 */
#include "flash/display/FrameActions.h"

#include "flash/display/ScriptMachine.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/text/CaseCompare.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::display {

using text::EqualsIgnoreAsciiCase;

namespace {

// Action codes.
constexpr uint8_t kEnd = 0x00;
constexpr uint8_t kNextFrame = 0x04;
constexpr uint8_t kPreviousFrame = 0x05;
constexpr uint8_t kPlay = 0x06;
constexpr uint8_t kStop = 0x07;
constexpr uint8_t kSetTarget2 = 0x20;
constexpr uint8_t kGotoFrame = 0x81;
constexpr uint8_t kWaitForFrame = 0x8A;
constexpr uint8_t kSetTarget = 0x8B;
constexpr uint8_t kGoToLabel = 0x8C;
constexpr uint8_t kWaitForFrame2 = 0x8D;
constexpr uint8_t kDefineFunction2 = 0x8E;
constexpr uint8_t kTry = 0x8F;
constexpr uint8_t kConstantPool = 0x88;
constexpr uint8_t kWith = 0x94;
constexpr uint8_t kPush = 0x96;
constexpr uint8_t kJump = 0x99;
constexpr uint8_t kDefineFunction = 0x9B;
constexpr uint8_t kIf = 0x9D;
constexpr uint8_t kGotoFrame2 = 0x9F;

// Upper bound on the actions one block runs (a Jump loop would otherwise never end).
constexpr int kMaxSteps = 100000;

// A reader over one action record's payload; every read is checked.
class PayloadReader {
public:
    // Reads start at offset 0. A read moves pos_ only when it succeeds, so a failed read leaves
    // the position where it was.
    explicit PayloadReader(std::span<const uint8_t> data) : data_(data) {}
    bool U8(uint8_t& v) {
        if (pos_ + 1 > data_.size()) return false;
        v = data_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (pos_ + 2 > data_.size()) return false;
        // Little-endian: the bytes 0x34 0x12 give 0x1234.
        v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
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
        // Searches only the bytes left for the terminating zero, so a string with no terminator
        // inside the payload fails instead of reading past it. On success pos_ moves past the
        // zero: "ab" followed by a zero consumes three bytes and yields "ab".
        const void* end = std::memchr(data_.data() + pos_, 0, data_.size() - pos_);
        if (!end) return false;
        const size_t n = static_cast<const uint8_t*>(end) - (data_.data() + pos_);
        s.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n + 1;
        return true;
    }
    // True once every byte is consumed. Push loops on this, so a payload holds any number of typed
    // values.
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// One action record: its code and, for codes from 0x80 on, its payload.
struct ActionRecord {
    uint8_t code = kEnd;
    std::span<const uint8_t> payload;
};

// Walks the records of one block of actions. Jumps and skipped blocks move it; a record that
// does not fit in the block ends it.
class ActionCursor {
public:
    explicit ActionCursor(std::span<const uint8_t> code) : code_(code) {}

    // The next record; false at the end of the block, at an End action or at a record whose
    // length runs past the block.
    bool Next(ActionRecord& record) {
        if (pos_ >= code_.size()) return false;
        record.code = code_[pos_++];
        // An End action stops the walk before any length is read.
        if (record.code == kEnd) return false;
        record.payload = {};
        // Codes from 0x80 carry a 16-bit little-endian length and then that many payload bytes.
        // Lower codes have no payload, so the payload cleared above stays empty.
        if (record.code >= 0x80) {
            if (pos_ + 2 > code_.size()) return false;
            const size_t length = code_[pos_] | (code_[pos_ + 1] << 8);
            pos_ += 2;
            // A length that runs past the block ends the walk instead of being clamped, so a
            // truncated record is never executed.
            if (pos_ + length > code_.size()) return false;
            record.payload = code_.subspan(pos_, length);
            pos_ += length;
        }
        return true;
    }
    // Steps over `bytes` after the record just read (a function body, a with or try block),
    // or to the end of the block when fewer are left.
    void Skip(size_t bytes) { pos_ = bytes > code_.size() - pos_ ? code_.size() : pos_ + bytes; }
    // Moves by `offset` from the record after the one just read; false when that leaves the
    // block.
    bool Jump(int16_t offset) {
        // The offset counts from pos_, which already points past the Jump's payload: at pos_ 20,
        // offset -10 goes to 10 and offset 0 simply continues. The arithmetic is signed 64-bit, so
        // a negative result is caught before conversion. A target equal to code_.size() is allowed
        // and ends the block at the next Next.
        const int64_t to = int64_t(pos_) + offset;
        if (to < 0 || to > int64_t(code_.size())) return false;
        pos_ = static_cast<size_t>(to);
        return true;
    }

private:
    std::span<const uint8_t> code_;
    size_t pos_ = 0;
};

// The bytes a block-opening action's payload says follow it (DefineFunction, DefineFunction2,
// With, Try); nullopt when the payload is malformed.
std::optional<size_t> BlockSize(const ActionRecord& record) {
    // Reads the payload's fields in order only to reach the trailing size field. The names and
    // parameter names are read and dropped, but each must still be well formed.
    PayloadReader in(record.payload);
    switch (record.code) {
        case kDefineFunction: {
            std::string name;
            uint16_t params = 0;
            if (!in.String(name) || !in.U16(params)) return std::nullopt;
            // Each parameter name is a zero-terminated string; a short payload makes the whole
            // size unknown.
            for (uint16_t i = 0; i < params; ++i) {
                std::string param;
                if (!in.String(param)) return std::nullopt;
            }
            uint16_t size = 0;
            if (!in.U16(size)) return std::nullopt;
            return size;
        }
        case kDefineFunction2: {
            std::string name;
            uint16_t params = 0, flags = 0;
            uint8_t registers = 0;
            // The DefineFunction2 header is read in this order: name, parameter count, register
            // count, flags.
            if (!in.String(name) || !in.U16(params) || !in.U8(registers) || !in.U16(flags)) {
                return std::nullopt;
            }
            for (uint16_t i = 0; i < params; ++i) {
                // Each parameter is a register byte followed by its name.
                uint8_t reg = 0;
                std::string param;
                if (!in.U8(reg) || !in.String(param)) return std::nullopt;
            }
            uint16_t size = 0;
            if (!in.U16(size)) return std::nullopt;
            return size;
        }
        case kWith: {
            uint16_t size = 0;
            if (!in.U16(size)) return std::nullopt;
            return size;
        }
        case kTry: {
            uint8_t flags = 0;
            uint16_t trySize = 0, catchSize = 0, finallySize = 0;
            if (!in.U8(flags) || !in.U16(trySize) || !in.U16(catchSize) || !in.U16(finallySize)) {
                return std::nullopt;
            }
            // A try statement skips its try, catch and finally blocks together. The sum is widened
            // to size_t, so three sizes of 65535 give 196605 without wrapping.
            return size_t(trySize) + catchSize + finallySize;
        }
        default:
            return std::nullopt;
    }
}

// A value on the stack as far as this subset knows it.
struct Value {
    // Unknown is what Pop gives on an empty stack and what a register push gives. Other marks
    // values that exist but are neither strings nor numbers, so GotoFrame2 ignores them.
    enum class Kind { Unknown, String, Number, Other } kind = Kind::Unknown;
    std::string text;
    double number = 0;
};

class Interpreter {
public:
    // Timeline actions start out aimed at the clip whose actions run.
    Interpreter(MoviePlayer& player, MovieClip& base)
        : player_(player), base_(base), target_(&base) {}

    void Run(std::span<const uint8_t> code);

private:
    // An empty stack yields an Unknown value instead of failing. Underflow left by unmodelled
    // actions therefore only makes a later GotoFrame2 or SetTarget2 do nothing or clear the
    // target.
    Value Pop() {
        if (stack_.empty()) return {};
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }
    // After an action whose stack effect this subset does not model.
    void ForgetStack() { stack_.clear(); }

    // Carries out one record; false when the block ends with it (an If, or a malformed record).
    bool Execute(const ActionRecord& record, ActionCursor& cursor);
    // The actions that move the target's timeline; false on a malformed payload.
    bool RunTimelineAction(const ActionRecord& record);
    bool Push(std::span<const uint8_t> payload);
    bool ReadConstantPool(std::span<const uint8_t> payload);
    void GotoFrame2(const Value& frame, bool play, uint16_t bias);
    void SetTarget(std::string_view path);

    MoviePlayer& player_;
    MovieClip& base_;
    // Null while a SetTarget names no clip: timeline actions then do nothing.
    MovieClip* target_;
    // Values from Push, most recent last. ForgetStack clears it whenever an action with an unknown
    // stack effect runs.
    std::vector<Value> stack_;
    // Strings of the latest ConstantPool, indexed by Push types 8 and 9.
    std::vector<std::string> constants_;
};

// Decodes each typed entry of a Push payload in turn and appends it. An unknown type byte or a
// short read returns false; Execute then clears the whole stack, including entries this call
// already pushed.
bool Interpreter::Push(std::span<const uint8_t> payload) {
    PayloadReader in(payload);
    while (!in.AtEnd()) {
        uint8_t type = 0;
        if (!in.U8(type)) return false;
        Value v;
        switch (type) {
            case 0:
                v.kind = Value::Kind::String;
                if (!in.String(v.text)) return false;
                break;
            case 1: {
                uint32_t bits = 0;
                if (!in.U32(bits)) return false;
                v.kind = Value::Kind::Number;
                // Type 1 is a 32-bit float widened to double.
                v.number = std::bit_cast<float>(bits);
                break;
            }
            case 2:
            case 3:
                // Types 2 and 3 carry no bytes and push an Other value.
                v.kind = Value::Kind::Other;
                break;
            case 4: {
                uint8_t reg = 0;
                if (!in.U8(reg)) return false;
                break;  // registers are not modelled: unknown
            }
            case 5: {
                uint8_t b = 0;
                if (!in.U8(b)) return false;
                v.kind = Value::Kind::Other;
                break;
            }
            case 6: {
                // Two little-endian 32-bit halves, the high half first.
                uint32_t high = 0, low = 0;
                if (!in.U32(high) || !in.U32(low)) return false;
                v.kind = Value::Kind::Number;
                // For example, a high half of 0x3FF00000 and a low half of 0 give the bit pattern
                // 0x3FF0000000000000.
                v.number = std::bit_cast<double>(uint64_t(high) << 32 | low);
                break;
            }
            case 7: {
                uint32_t i = 0;
                if (!in.U32(i)) return false;
                v.kind = Value::Kind::Number;
                // The 32 bits are read as signed, so 0xFFFFFFFF pushes -1.
                v.number = static_cast<int32_t>(i);
                break;
            }
            case 8:
            case 9: {
                uint16_t index = 0;
                // Type 8 has a one-byte index and type 9 a two-byte one; both look up the same
                // pool.
                if (type == 8) {
                    uint8_t i8 = 0;
                    if (!in.U8(i8)) return false;
                    index = i8;
                } else if (!in.U16(index)) {
                    return false;
                }
                // An index past the pool pushes an Unknown value instead of failing, so a missing
                // pool affects only that one value.
                if (index < constants_.size()) {
                    v.kind = Value::Kind::String;
                    v.text = constants_[index];
                }
                break;
            }
            default:
                return false;
        }
        stack_.push_back(std::move(v));
    }
    return true;
}

// Leading whitespace is skipped, but the rest must parse completely: " 12" gives 12, while "12a"
// and "" give nullopt. GotoFrame2 then treats such text as a label.
std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

void GotoNumber(MovieClip& clip, double frame, bool play) {
    if (!std::isfinite(frame)) return;
    const double whole = std::floor(frame);
    // Frames are floored and clamped to 1..65535: 2.9 goes to frame 2, and 0 or -3 go to frame 1.
    // NaN and the infinities do nothing at all. GotoFrame's flag is passed as !play.
    const uint32_t n = whole < 1 ? 1u : whole > 65535 ? 65535u : static_cast<uint32_t>(whole);
    clip.GotoFrame(n, !play);
}

// A number goes straight to the target's frame plus bias. A string may name a clip before its last
// colon, found from the current target: "/a:5" goes to frame 5 of /a, and "x:intro" goes to the
// label intro in x. The bias applies to numeric frames only, never to labels.
void Interpreter::GotoFrame2(const Value& frame, bool play, uint16_t bias) {
    if (frame.kind == Value::Kind::Number) {
        if (target_) GotoNumber(*target_, frame.number + bias, play);
        return;
    }
    if (frame.kind != Value::Kind::String) return;
    // "frame", "label", or "path:frame" / "path:label".
    MovieClip* clip = target_;
    std::string_view text = frame.text;
    // rfind takes the last colon, so everything before it, colons included, is the path.
    if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
        clip = target_ ? ResolveTarget(player_, *target_, text.substr(0, colon)) : nullptr;
        text = text.substr(colon + 1);
    }
    // Nothing happens when no target is set or when the path names no clip.
    if (!clip) return;
    if (auto number = ParseNumber(text)) {
        GotoNumber(*clip, *number + bias, play);
    } else {
        clip->GotoLabel(text, !play);
    }
}

void Interpreter::SetTarget(std::string_view path) {
    // An empty path returns to the clip that owns the actions.
    if (path.empty()) {
        target_ = &base_;
        return;
    }
    // A path that names nothing leaves target_ null, so timeline actions are skipped until the
    // next SetTarget.
    target_ = ResolveTarget(player_, base_, path);
    if (!target_) player_.Log("SetTarget: no clip at \"" + std::string(path) + "\"");
}

void Interpreter::Run(std::span<const uint8_t> code) {
    ActionCursor cursor(code);
    ActionRecord record;
    // The loop stops at the end of the block, at an End action, at a malformed record, at an If,
    // or after kMaxSteps records. A backward Jump loop therefore ends after 100000 steps.
    for (int steps = 0; steps < kMaxSteps && cursor.Next(record); ++steps) {
        if (!Execute(record, cursor)) return;
    }
}

bool Interpreter::Execute(const ActionRecord& record, ActionCursor& cursor) {
    PayloadReader in(record.payload);
    switch (record.code) {
        case kNextFrame:
        case kPreviousFrame:
        case kPlay:
        case kStop:
        case kGotoFrame:
        case kGoToLabel:
            return RunTimelineAction(record);
        case kSetTarget: {
            std::string path;
            if (!in.String(path)) return false;
            SetTarget(path);
            return true;
        }
        case kSetTarget2: {
            // The path comes from the stack. A non-string value, including the Unknown from an
            // empty stack, clears the target instead of returning to the base clip.
            const Value v = Pop();
            if (v.kind == Value::Kind::String) {
                SetTarget(v.text);
            } else {
                target_ = nullptr;
            }
            return true;
        }
        case kWaitForFrame:
            // The whole movie is loaded: every frame is there, nothing is skipped.
            return true;
        case kWaitForFrame2:
            // Pops the frame argument so the stack stays balanced; like WaitForFrame, it never
            // skips anything.
            Pop();
            return true;
        case kConstantPool:
            return ReadConstantPool(record.payload);
        case kPush:
            // A bad Push payload forgets the whole stack instead of leaving part of it.
            if (!Push(record.payload)) ForgetStack();
            return true;
        case kGotoFrame2: {
            uint8_t flags = 0;
            if (!in.U8(flags)) return false;
            uint16_t bias = 0;
            // The flag bit valued 2 means a 16-bit bias follows; the bit valued 1 selects play
            // over stop.
            if ((flags & 2) && !in.U16(bias)) return false;
            GotoFrame2(Pop(), flags & 1, bias);
            return true;
        }
        case kJump: {
            uint16_t offset = 0;
            // The 16-bit field is reinterpreted as signed, so 0xFFF6 jumps back 10 bytes. A target
            // outside the block ends it.
            return in.U16(offset) && cursor.Jump(static_cast<int16_t>(offset));
        }
        case kIf:
            // The condition is beyond this subset: stop rather than guess a branch.
            return false;
        case kDefineFunction:
        case kDefineFunction2:
        case kWith:
        case kTry: {
            // Function bodies, with-blocks and try-blocks are not run: skipped whole.
            const std::optional<size_t> size = BlockSize(record);
            // A malformed header ends the block, since the length of the body to skip is unknown.
            if (!size) return false;
            cursor.Skip(*size);
            // The skipped code and the defining action may use values the subset cannot track, so
            // the stack is dropped.
            ForgetStack();
            return true;
        }
        default:
            // Not part of this subset: its effect on the stack is unknown.
            ForgetStack();
            return true;
    }
}

// Each action does nothing while target_ is null but still succeeds. GotoFrame stores a 0-based
// frame, so 0 goes to frame 1. GotoFrame and GoToLabel both pass true as the flag that GotoNumber
// sets from !play.
bool Interpreter::RunTimelineAction(const ActionRecord& record) {
    PayloadReader in(record.payload);
    switch (record.code) {
        case kNextFrame:
            if (target_) target_->NextFrame();
            return true;
        case kPreviousFrame:
            if (target_) target_->PreviousFrame();
            return true;
        case kPlay:
            if (target_) target_->Play();
            return true;
        case kStop:
            if (target_) target_->Stop();
            return true;
        case kGotoFrame: {
            uint16_t frame = 0;
            if (!in.U16(frame)) return false;
            if (target_) target_->GotoFrame(uint32_t(frame) + 1, true);
            return true;
        }
        case kGoToLabel: {
            std::string label;
            if (!in.String(label)) return false;
            if (target_) target_->GotoLabel(label, true);
            return true;
        }
        default:
            return true;
    }
}

// A new pool replaces the previous one. Only a missing count fails; strings cut short keep what
// was read.
bool Interpreter::ReadConstantPool(std::span<const uint8_t> payload) {
    PayloadReader in(payload);
    uint16_t count = 0;
    if (!in.U16(count)) return false;
    constants_.clear();
    // A pool cut short keeps the strings read so far.
    for (uint16_t i = 0; i < count; ++i) {
        std::string s;
        if (!in.String(s)) break;
        constants_.push_back(std::move(s));
    }
    return true;
}

}  // namespace

// A path containing any '/' (or exactly "..") is split on '/', otherwise on '.'; a leading '/'
// starts at the root. Segments "." and "this" are skipped, ".." and "_parent" step up, and "_root"
// and "_level0" jump to the root, all without regard to ASCII case. Any other segment looks up a
// child by name. For example, "../x" from clip c goes to c's parent and then to its child x. Any
// step that reaches a non-clip or nothing makes the result null.
MovieClip* ResolveTarget(MoviePlayer& player, MovieClip& base, std::string_view path) {
    MovieClip* root = player.Root();
    MovieClip* clip = &base;
    const bool slashes = path.find('/') != std::string_view::npos || path == "..";
    const char separator = slashes ? '/' : '.';
    if (slashes && path.front() == '/') {
        clip = root;
        path.remove_prefix(1);
    }
    while (clip && !path.empty()) {
        const size_t end = path.find(separator);
        const std::string_view segment = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
        // Empty segments come from doubled or trailing separators, so "a//b" resolves like "a/b".
        if (segment.empty() || segment == "." || EqualsIgnoreAsciiCase(segment, "this")) continue;
        if (segment == ".." || EqualsIgnoreAsciiCase(segment, "_parent")) {
            DisplayObject* parent = clip->Parent();
            clip = parent ? parent->AsMovieClip() : nullptr;
        } else if (EqualsIgnoreAsciiCase(segment, "_root") ||
                   EqualsIgnoreAsciiCase(segment, "_level0")) {
            clip = root;
        } else {
            DisplayObject* child = clip->ChildByName(segment);
            clip = child ? child->AsMovieClip() : nullptr;
        }
    }
    return clip;
}

// Each call gets its own Interpreter, so constants, stack and target start fresh for every block.
void RunFrameActions(MoviePlayer& player, MovieClip& clip, std::span<const uint8_t> code) {
    Interpreter(player, clip).Run(code);
}

namespace {

// Adapts the free RunFrameActions to the ScriptMachine interface; it holds no state of its own.
class TimelineMachine final : public ScriptMachine {
public:
    void RunFrameActions(MoviePlayer& player, MovieClip& clip,
                         std::span<const uint8_t> code) override {
        display::RunFrameActions(player, clip, code);
    }
};

}  // namespace

// One function-local static, created on first use and shared by every caller.
ScriptMachine& TimelineActions() {
    static TimelineMachine machine;
    return machine;
}

}  // namespace flash::display
