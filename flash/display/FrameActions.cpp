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
    explicit PayloadReader(std::span<const uint8_t> data) : data_(data) {}
    bool U8(uint8_t& v) {
        if (pos_ + 1 > data_.size()) return false;
        v = data_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (pos_ + 2 > data_.size()) return false;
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
        const void* end = std::memchr(data_.data() + pos_, 0, data_.size() - pos_);
        if (!end) return false;
        const size_t n = static_cast<const uint8_t*>(end) - (data_.data() + pos_);
        s.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n + 1;
        return true;
    }
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// A value on the stack as far as this subset knows it.
struct Value {
    enum class Kind { Unknown, String, Number, Other } kind = Kind::Unknown;
    std::string text;
    double number = 0;
};

class Interpreter {
public:
    Interpreter(MoviePlayer& player, MovieClip& base)
        : player_(player), base_(base), target_(&base) {}

    void Run(std::span<const uint8_t> code);

private:
    Value Pop() {
        if (stack_.empty()) return {};
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }
    // After an action whose stack effect this subset does not model.
    void ForgetStack() { stack_.clear(); }

    bool Push(std::span<const uint8_t> payload);
    void GotoFrame2(const Value& frame, bool play, uint16_t bias);
    void SetTarget(std::string_view path);

    MoviePlayer& player_;
    MovieClip& base_;
    // Null while a SetTarget names no clip: timeline actions then do nothing.
    MovieClip* target_;
    std::vector<Value> stack_;
    std::vector<std::string> constants_;
};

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
                v.number = std::bit_cast<float>(bits);
                break;
            }
            case 2:
            case 3:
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
                v.number = std::bit_cast<double>(uint64_t(high) << 32 | low);
                break;
            }
            case 7: {
                uint32_t i = 0;
                if (!in.U32(i)) return false;
                v.kind = Value::Kind::Number;
                v.number = static_cast<int32_t>(i);
                break;
            }
            case 8:
            case 9: {
                uint16_t index = 0;
                if (type == 8) {
                    uint8_t i8 = 0;
                    if (!in.U8(i8)) return false;
                    index = i8;
                } else if (!in.U16(index)) {
                    return false;
                }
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
    const uint32_t n = whole < 1 ? 1u : whole > 65535 ? 65535u : static_cast<uint32_t>(whole);
    clip.GotoFrame(n, !play);
}

void Interpreter::GotoFrame2(const Value& frame, bool play, uint16_t bias) {
    if (frame.kind == Value::Kind::Number) {
        if (target_) GotoNumber(*target_, frame.number + bias, play);
        return;
    }
    if (frame.kind != Value::Kind::String) return;
    // "frame", "label", or "path:frame" / "path:label".
    MovieClip* clip = target_;
    std::string_view text = frame.text;
    if (auto colon = text.rfind(':'); colon != std::string_view::npos) {
        clip = target_ ? ResolveTarget(player_, *target_, text.substr(0, colon)) : nullptr;
        text = text.substr(colon + 1);
    }
    if (!clip) return;
    if (auto number = ParseNumber(text)) {
        GotoNumber(*clip, *number + bias, play);
    } else {
        clip->GotoLabel(text, !play);
    }
}

void Interpreter::SetTarget(std::string_view path) {
    if (path.empty()) {
        target_ = &base_;
        return;
    }
    target_ = ResolveTarget(player_, base_, path);
    if (!target_) player_.Log("SetTarget: no clip at \"" + std::string(path) + "\"");
}

void Interpreter::Run(std::span<const uint8_t> code) {
    size_t pos = 0;
    for (int steps = 0; steps < kMaxSteps && pos < code.size(); ++steps) {
        const uint8_t op = code[pos++];
        if (op == kEnd) return;
        std::span<const uint8_t> payload;
        if (op >= 0x80) {
            if (pos + 2 > code.size()) return;
            const size_t length = code[pos] | (code[pos + 1] << 8);
            pos += 2;
            if (pos + length > code.size()) return;
            payload = code.subspan(pos, length);
            pos += length;
        }
        // From here `pos` is the next action; a skipped block moves it further.
        auto skip = [&](size_t bytes) {
            if (bytes > code.size() - pos) {
                pos = code.size();
            } else {
                pos += bytes;
            }
        };
        PayloadReader in(payload);
        switch (op) {
            case kNextFrame:
                if (target_) target_->NextFrame();
                break;
            case kPreviousFrame:
                if (target_) target_->PreviousFrame();
                break;
            case kPlay:
                if (target_) target_->Play();
                break;
            case kStop:
                if (target_) target_->Stop();
                break;
            case kGotoFrame: {
                uint16_t frame = 0;
                if (!in.U16(frame)) return;
                if (target_) target_->GotoFrame(uint32_t(frame) + 1, true);
                break;
            }
            case kGoToLabel: {
                std::string label;
                if (!in.String(label)) return;
                if (target_) target_->GotoLabel(label, true);
                break;
            }
            case kSetTarget: {
                std::string path;
                if (!in.String(path)) return;
                SetTarget(path);
                break;
            }
            case kSetTarget2: {
                const Value v = Pop();
                if (v.kind == Value::Kind::String) {
                    SetTarget(v.text);
                } else {
                    target_ = nullptr;
                }
                break;
            }
            case kWaitForFrame:
                // The whole movie is loaded: every frame is there, nothing is skipped.
                break;
            case kWaitForFrame2:
                Pop();
                break;
            case kConstantPool: {
                uint16_t count = 0;
                if (!in.U16(count)) return;
                constants_.clear();
                for (uint16_t i = 0; i < count; ++i) {
                    std::string s;
                    if (!in.String(s)) break;
                    constants_.push_back(std::move(s));
                }
                break;
            }
            case kPush:
                if (!Push(payload)) ForgetStack();
                break;
            case kGotoFrame2: {
                uint8_t flags = 0;
                if (!in.U8(flags)) return;
                uint16_t bias = 0;
                if ((flags & 2) && !in.U16(bias)) return;
                GotoFrame2(Pop(), flags & 1, bias);
                break;
            }
            case kJump: {
                uint16_t raw = 0;
                if (!in.U16(raw)) return;
                const int64_t to = int64_t(pos) + static_cast<int16_t>(raw);
                if (to < 0 || to > int64_t(code.size())) return;
                pos = static_cast<size_t>(to);
                break;
            }
            case kIf:
                // The condition is beyond this subset: stop rather than guess a branch.
                return;
            case kDefineFunction: {
                std::string name;
                uint16_t params = 0;
                if (!in.String(name) || !in.U16(params)) return;
                for (uint16_t i = 0; i < params; ++i) {
                    std::string param;
                    if (!in.String(param)) return;
                }
                uint16_t size = 0;
                if (!in.U16(size)) return;
                skip(size);
                ForgetStack();
                break;
            }
            case kDefineFunction2: {
                std::string name;
                uint16_t params = 0, flags = 0;
                uint8_t registers = 0;
                if (!in.String(name) || !in.U16(params) || !in.U8(registers) || !in.U16(flags)) {
                    return;
                }
                for (uint16_t i = 0; i < params; ++i) {
                    uint8_t reg = 0;
                    std::string param;
                    if (!in.U8(reg) || !in.String(param)) return;
                }
                uint16_t size = 0;
                if (!in.U16(size)) return;
                skip(size);
                ForgetStack();
                break;
            }
            case kWith: {
                uint16_t size = 0;
                if (!in.U16(size)) return;
                skip(size);
                ForgetStack();
                break;
            }
            case kTry: {
                uint8_t flags = 0;
                uint16_t trySize = 0, catchSize = 0, finallySize = 0;
                if (!in.U8(flags) || !in.U16(trySize) || !in.U16(catchSize) ||
                    !in.U16(finallySize)) {
                    return;
                }
                skip(size_t(trySize) + catchSize + finallySize);
                ForgetStack();
                break;
            }
            default:
                // Not part of this subset: its effect on the stack is unknown.
                ForgetStack();
                break;
        }
    }
}

}  // namespace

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

void RunFrameActions(MoviePlayer& player, MovieClip& clip, std::span<const uint8_t> code) {
    Interpreter(player, clip).Run(code);
}

namespace {

class TimelineMachine final : public ScriptMachine {
public:
    void RunFrameActions(MoviePlayer& player, MovieClip& clip,
                         std::span<const uint8_t> code) override {
        display::RunFrameActions(player, clip, code);
    }
};

}  // namespace

ScriptMachine& TimelineActions() {
    static TimelineMachine machine;
    return machine;
}

}  // namespace flash::display
