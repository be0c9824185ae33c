// AVM1 action blocks assembled for test movies: pushes, plain actions, labelled jumps and
// function definitions, written as the bytes a DoAction tag carries.
//
//   ActionBuilder a;
//   a.Push("x").Push(1.5).Op(kSetVariable).Push("x").Op(kGetVariable).Op(kTrace).End();
//   movie.Add(flash::swf::DoAction{a.Bytes()});
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace testing_support {

// Action codes (SWF 3 to 8).
enum ActionCode : uint8_t {
    kEnd = 0x00, kNextFrame = 0x04, kPrevFrame = 0x05, kPlay = 0x06, kStop = 0x07,
    kToggleQuality = 0x08, kStopSounds = 0x09, kAdd = 0x0A, kSubtract = 0x0B, kMultiply = 0x0C,
    kDivide = 0x0D, kEquals = 0x0E, kLess = 0x0F, kAnd = 0x10, kOr = 0x11, kNot = 0x12,
    kStringEquals = 0x13, kStringLength = 0x14, kStringExtract = 0x15, kPop = 0x17,
    kToInteger = 0x18, kGetVariable = 0x1C, kSetVariable = 0x1D, kSetTarget2 = 0x20,
    kStringAdd = 0x21, kGetProperty = 0x22, kSetProperty = 0x23, kCloneSprite = 0x24,
    kRemoveSprite = 0x25, kTrace = 0x26, kStartDrag = 0x27, kEndDrag = 0x28, kStringLess = 0x29,
    kThrow = 0x2A, kCastOp = 0x2B, kImplementsOp = 0x2C, kRandomNumber = 0x30,
    kMBStringLength = 0x31, kCharToAscii = 0x32, kAsciiToChar = 0x33, kGetTime = 0x34,
    kMBStringExtract = 0x35, kMBCharToAscii = 0x36, kMBAsciiToChar = 0x37, kDelete = 0x3A,
    kDelete2 = 0x3B, kDefineLocal = 0x3C, kCallFunction = 0x3D, kReturn = 0x3E, kModulo = 0x3F,
    kNewObject = 0x40, kDefineLocal2 = 0x41, kInitArray = 0x42, kInitObject = 0x43,
    kTypeOf = 0x44, kTargetPath = 0x45, kEnumerate = 0x46, kAdd2 = 0x47, kLess2 = 0x48,
    kEquals2 = 0x49, kToNumber = 0x4A, kToString = 0x4B, kPushDuplicate = 0x4C,
    kStackSwap = 0x4D, kGetMember = 0x4E, kSetMember = 0x4F, kIncrement = 0x50,
    kDecrement = 0x51, kCallMethod = 0x52, kNewMethod = 0x53, kInstanceOf = 0x54,
    kEnumerate2 = 0x55, kBitAnd = 0x60, kBitOr = 0x61, kBitXor = 0x62, kBitLShift = 0x63,
    kBitRShift = 0x64, kBitURShift = 0x65, kStrictEquals = 0x66, kGreater = 0x67,
    kStringGreater = 0x68, kExtends = 0x69, kGotoFrame = 0x81, kGetURL = 0x83,
    kStoreRegister = 0x87, kConstantPool = 0x88, kWaitForFrame = 0x8A, kSetTarget = 0x8B,
    kGoToLabel = 0x8C, kWaitForFrame2 = 0x8D, kDefineFunction2 = 0x8E, kTry = 0x8F,
    kWith = 0x94, kPush = 0x96, kJump = 0x99, kGetURL2 = 0x9A, kDefineFunction = 0x9B,
    kIf = 0x9D, kCall = 0x9E, kGotoFrame2 = 0x9F,
};

// Appends actions to bytes_ as they are called. Jumps are written with a zero offset and listed in
// branches_, and labels map names to byte positions. Bytes() patches a copy, so labels may come
// before or after their jumps and Bytes() can be called repeatedly.
class ActionBuilder {
public:
    struct Null {};
    struct Undefined {};
    // A register number, pushed with type byte 4.
    struct Register {
        uint8_t index;
    };
    // An index into a ConstantPool; PushAll uses a one-byte form below 256 and a two-byte form
    // above.
    struct Constant {
        uint16_t index;
    };
    using PushValue =
        std::variant<std::string, double, int32_t, bool, Null, Undefined, Register, Constant>;

    // One Push action with one value (Push(1) pushes an integer, Push(1.0) a double).
    ActionBuilder& Push(PushValue value) { return PushAll({std::move(value)}); }
    ActionBuilder& Push(const char* text) { return Push(std::string(text)); }
    // Every value becomes a type byte followed by its data, and all of them go into one Push
    // record. Strings are type 0 with a terminating zero, booleans 5, null 2 and undefined 3.
    ActionBuilder& PushAll(const std::vector<PushValue>& values) {
        std::vector<uint8_t> payload;
        for (const PushValue& v : values) {
            if (auto* s = std::get_if<std::string>(&v)) {
                payload.push_back(0);
                payload.insert(payload.end(), s->begin(), s->end());
                payload.push_back(0);
            } else if (auto* d = std::get_if<double>(&v)) {
                // Doubles are stored high word first, each word little-endian.
                uint64_t bits;
                std::memcpy(&bits, d, 8);
                payload.push_back(6);
                // For example, 1.5 has bits 0x3FF8000000000000 and is written as 06, 00 00 F8 3F,
                // 00 00 00 00.
                for (int i = 0; i < 4; ++i) payload.push_back(uint8_t(bits >> (32 + 8 * i)));
                for (int i = 0; i < 4; ++i) payload.push_back(uint8_t(bits >> (8 * i)));
            } else if (auto* n = std::get_if<int32_t>(&v)) {
                payload.push_back(7);
                // The cast to uint32_t gives negatives their two's-complement bytes: -1 is written
                // as 07 FF FF FF FF.
                for (int i = 0; i < 4; ++i) payload.push_back(uint8_t(uint32_t(*n) >> (8 * i)));
            } else if (auto* b = std::get_if<bool>(&v)) {
                payload.push_back(5);
                payload.push_back(*b ? 1 : 0);
            } else if (std::holds_alternative<Null>(v)) {
                payload.push_back(2);
            } else if (std::holds_alternative<Undefined>(v)) {
                payload.push_back(3);
            } else if (auto* r = std::get_if<Register>(&v)) {
                payload.push_back(4);
                payload.push_back(r->index);
            } else if (auto* c = std::get_if<Constant>(&v)) {
                // For example, index 300 (0x12C) does not fit in one byte, so it becomes 09 2C 01,
                // while index 5 becomes 08 05.
                if (c->index < 256) {
                    payload.push_back(8);
                    payload.push_back(uint8_t(c->index));
                } else {
                    payload.push_back(9);
                    payload.push_back(uint8_t(c->index));
                    payload.push_back(uint8_t(c->index >> 8));
                }
            }
        }
        return Record(kPush, payload);
    }

    // An action without a payload.
    ActionBuilder& Op(uint8_t code) {
        // No length field is written, so actions that carry data must go through Record instead.
        bytes_.push_back(code);
        return *this;
    }
    // Any action with its payload as given.
    ActionBuilder& Record(uint8_t code, const std::vector<uint8_t>& payload) {
        bytes_.push_back(code);
        bytes_.push_back(uint8_t(payload.size()));
        bytes_.push_back(uint8_t(payload.size() >> 8));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }
    ActionBuilder& ConstantPool(const std::vector<std::string>& strings) {
        // The string count comes first as 16-bit little-endian, then each string with a
        // terminating zero.
        std::vector<uint8_t> payload{uint8_t(strings.size()), uint8_t(strings.size() >> 8)};
        for (const auto& s : strings) {
            payload.insert(payload.end(), s.begin(), s.end());
            payload.push_back(0);
        }
        return Record(kConstantPool, payload);
    }
    ActionBuilder& GotoFrame(uint16_t frame0) {
        // The frame number is written as 16-bit little-endian.
        return Record(kGotoFrame, {uint8_t(frame0), uint8_t(frame0 >> 8)});
    }
    ActionBuilder& GotoLabel(std::string_view label) { return Record(kGoToLabel, Text(label)); }
    ActionBuilder& SetTarget(std::string_view target) { return Record(kSetTarget, Text(target)); }
    ActionBuilder& StoreRegister(uint8_t index) { return Record(kStoreRegister, {index}); }
    // GotoFrame2 with the play flag and an optional scene bias.
    ActionBuilder& GotoFrame2(bool play) { return Record(kGotoFrame2, {uint8_t(play ? 1 : 0)}); }
    // The URL and the target are written back to back, each ending in a zero byte.
    ActionBuilder& GetUrl(std::string_view url, std::string_view target) {
        std::vector<uint8_t> payload = Text(url);
        const auto t = Text(target);
        payload.insert(payload.end(), t.begin(), t.end());
        return Record(kGetURL, payload);
    }

    // Jumps to a label placed with Label(); the offset is filled in by Bytes().
    ActionBuilder& Jump(const std::string& label) { return Branch(kJump, label); }
    ActionBuilder& If(const std::string& label) { return Branch(kIf, label); }
    ActionBuilder& Label(const std::string& label) {
        // Records the offset where the next action will start. Reusing a name moves the label to
        // the latest position.
        labels_[label] = bytes_.size();
        return *this;
    }

    // DefineFunction with the body as its own builder (an empty name defines an anonymous
    // function, pushed on the stack).
    ActionBuilder& DefineFunction(std::string_view name, const std::vector<std::string>& params,
                                  const ActionBuilder& body) {
        // The layout is: name, 16-bit parameter count, zero-terminated parameter names, then the
        // 16-bit body size.
        std::vector<uint8_t> payload = Text(name);
        payload.push_back(uint8_t(params.size()));
        payload.push_back(uint8_t(params.size() >> 8));
        for (const auto& p : params) {
            const auto t = Text(p);
            payload.insert(payload.end(), t.begin(), t.end());
        }
        // The body resolves its own jumps. Offsets are relative, so they stay correct once the
        // body is copied in here.
        const std::vector<uint8_t> code = body.Bytes();
        payload.push_back(uint8_t(code.size()));
        payload.push_back(uint8_t(code.size() >> 8));
        Record(kDefineFunction, payload);
        // The body goes after the record, so the record's length covers only the header fields and
        // not the code.
        bytes_.insert(bytes_.end(), code.begin(), code.end());
        return *this;
    }
    // DefineFunction2: `params` pairs a register (0: none) with a name; `flags` are the
    // preload/suppress bits (16 bits as stored).
    ActionBuilder& DefineFunction2(std::string_view name, uint8_t registers, uint16_t flags,
                                   const std::vector<std::pair<uint8_t, std::string>>& params,
                                   const ActionBuilder& body) {
        // The header layout differs from DefineFunction: after the parameter count come the
        // register count and the two flag bytes, and each parameter name is preceded by its
        // register byte.
        std::vector<uint8_t> payload = Text(name);
        payload.push_back(uint8_t(params.size()));
        payload.push_back(uint8_t(params.size() >> 8));
        payload.push_back(registers);
        payload.push_back(uint8_t(flags));
        payload.push_back(uint8_t(flags >> 8));
        for (const auto& [reg, p] : params) {
            payload.push_back(reg);
            const auto t = Text(p);
            payload.insert(payload.end(), t.begin(), t.end());
        }
        const std::vector<uint8_t> code = body.Bytes();
        payload.push_back(uint8_t(code.size()));
        payload.push_back(uint8_t(code.size() >> 8));
        Record(kDefineFunction2, payload);
        bytes_.insert(bytes_.end(), code.begin(), code.end());
        return *this;
    }

    // Try: the try block, then a catch block (into the variable `catchName`) and a finally
    // block when given.
    ActionBuilder& Try(const ActionBuilder& tryBody, const ActionBuilder* catchBody,
                       std::string_view catchName, const ActionBuilder* finallyBody) {
        const std::vector<uint8_t> tryCode = tryBody.Bytes();
        const std::vector<uint8_t> catchCode = catchBody ? catchBody->Bytes() : std::vector<uint8_t>{};
        const std::vector<uint8_t> finallyCode =
            finallyBody ? finallyBody->Bytes() : std::vector<uint8_t>{};
        // Bit 0 is set when a catch block is given and bit 1 when a finally block is given. A
        // missing block still gets a size field, which is 0.
        std::vector<uint8_t> payload{uint8_t((catchBody ? 1 : 0) | (finallyBody ? 2 : 0))};
        for (const size_t size : {tryCode.size(), catchCode.size(), finallyCode.size()}) {
            payload.push_back(uint8_t(size));
            payload.push_back(uint8_t(size >> 8));
        }
        // The catch name is written whether or not there is a catch block. An empty name is a
        // single zero byte.
        const auto name = Text(catchName);
        payload.insert(payload.end(), name.begin(), name.end());
        Record(kTry, payload);
        // The three blocks follow the record in try, catch, finally order, matching the sizes
        // written above.
        for (const auto* code : {&tryCode, &catchCode, &finallyCode}) {
            bytes_.insert(bytes_.end(), code->begin(), code->end());
        }
        return *this;
    }

    // Writes one zero byte.
    ActionBuilder& End() { return Op(kEnd); }

    // The block, with every jump's offset resolved.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = bytes_;
        for (const auto& [at, label] : branches_) {
            const auto it = labels_.find(label);
            // A label that was never placed resolves to the end of the offset field, which makes
            // the offset 0.
            const long target = it == labels_.end() ? long(at) + 2 : long(it->second);
            // The offset is counted from the end of the two offset bytes. For a Jump at the start,
            // the offset sits at 3 and the next action at 5. A label placed right after the Jump
            // gives 0, and a label at 0 gives -5, written as FB FF.
            const long offset = target - long(at + 2);
            out[at] = uint8_t(offset);
            out[at + 1] = uint8_t(offset >> 8);
        }
        return out;
    }

private:
    static std::vector<uint8_t> Text(std::string_view text) {
        std::vector<uint8_t> out(text.begin(), text.end());
        out.push_back(0);
        return out;
    }
    ActionBuilder& Branch(uint8_t code, const std::string& label) {
        Record(code, {0, 0});
        // Notes where the two placeholder offset bytes sit so that Bytes() can overwrite them.
        branches_.emplace_back(bytes_.size() - 2, label);
        return *this;
    }

    // The actions written so far, with jump offsets still zero.
    std::vector<uint8_t> bytes_;
    // Maps each label name to its byte offset in bytes_.
    std::map<std::string, size_t> labels_;
    // Each entry pairs the position of a jump's offset bytes with the name of the label it
    // targets.
    std::vector<std::pair<size_t, std::string>> branches_;
};

}  // namespace testing_support
