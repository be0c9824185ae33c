/*
 * Runs AVM1 action bytecode. Interpreter::Run executes a timeline or event block against a target
 * object, and RunFunction executes a defined function's body with a fresh activation object and
 * its own registers. Both build a Frame, push it on frames_ through FrameGuard and bound the
 * shared value stack through StackGuard, then hand the code to a Runner. Runner::Execute decodes
 * one record at a time with ReadRecord and dispatches it in Step. With, Try and DefineFunction
 * records recurse into Execute over sub-ranges of the same code, and the returned Flow (Next,
 * Jump, Return, End) tells each enclosing range whether to go on, pass a branch outward or stop.
 * Stack, register, variable and object work goes through Ops and Machine, and MarkRoots exposes
 * every running frame's values to the collector.
 */
#include "flash/avm1/Interpreter.h"

#include <cmath>
#include <limits>
#include <random>

#include "common/text/CaseCompare.h"
#include "common/text/Utf.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/InterpreterCore.h"
#include "flash/avm1/Loading.h"
#include "flash/display/MovieClip.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {

namespace {

// Action codes.
enum : uint8_t {
    // Codes below 0x80 are single bytes with no payload; codes of 0x80 and above carry a
    // length-prefixed payload, which is how ReadRecord tells them apart.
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

// try blocks nest at most this deep in one frame (each level is a native call).
constexpr int kMaxTryDepth = 64;
// Registers of a block outside DefineFunction2.

// One action record at `pc`: its code, payload and the position after it.
struct Record {
    uint8_t code = kEnd;
    std::span<const uint8_t> payload;
    // Offset of the following record. Relative jumps in kJump and kIf count from here, and
    // function, with and try bodies start here.
    size_t next = 0;
};

// False when the record does not fit in the block.
bool ReadRecord(std::span<const uint8_t> code, size_t pc, Record& r) {
    // A pc at or past the end cannot start a record, so the caller reports a malformed block.
    if (pc >= code.size()) return false;
    r.code = code[pc];
    r.payload = {};
    // Short actions occupy just their code byte.
    if (r.code < 0x80) {
        r.next = pc + 1;
        return true;
    }
    // Long actions need the code byte plus a two-byte little-endian length. For example, bytes
    // 0x96 0x05 0x00 at pc give length 5, a payload of pc+3 to pc+8, and next = pc+8.
    if (pc + 3 > code.size()) return false;
    const size_t length = size_t(code[pc + 1]) | (size_t(code[pc + 2]) << 8);
    // The whole payload must lie inside the block; otherwise the record is rejected rather than
    // clipped.
    if (pc + 3 + length > code.size()) return false;
    r.payload = code.subspan(pc + 3, length);
    r.next = pc + 3 + length;
    return true;
}

// Keeps the interpreter's list of running frames and the shared stack in order on every way
// out of a frame.
class FrameGuard {
public:
    // Pushes on construction and pops on destruction, including when a ScriptThrow unwinds, so
    // frames_.back() is always the innermost running frame.
    FrameGuard(std::vector<Frame*>& frames, Frame& frame) : frames_(frames) {
        frames_.push_back(&frame);
    }
    ~FrameGuard() { frames_.pop_back(); }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

private:
    std::vector<Frame*>& frames_;
};

// The most values a returning function's leftovers may bring the shared stack to.
constexpr size_t kMaxKeptStack = 65536;

// Trims the shared stack back to `base` when it goes out of scope, but only while `restore` is
// set. Keep turns that off, and the guard never grows the stack.
class StackGuard {
public:
    StackGuard(std::vector<Value>& stack, size_t base, bool restore)
        : stack_(stack), base_(base), restore_(restore) {}
    ~StackGuard() {
        // Only shrinks: a stack already at or below the base is left as it is.
        if (restore_ && stack_.size() > base_) stack_.resize(base_);
    }
    // What the code left on the stack stays.
    void Keep() { restore_ = false; }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    std::vector<Value>& stack_;
    size_t base_;
    bool restore_;
};

// One generator per thread, seeded once from std::random_device on first use; kRandomNumber draws
// from it.
std::mt19937& Random() {
    static thread_local std::mt19937 random{std::random_device{}()};
    return random;
}

// The action loop over one range of a frame's code.
class Runner {
public:
    // Holds references only. A Runner lives for a single Run or RunFunction call, and the Ops it
    // uses is built alongside it.
    Runner(Interpreter& in, Machine& m, Ops& ops) : in_(in), m_(m), ops_(ops) {}

    // Runs actions from `pc` while it stays in [begin, end); `pc` ends where control left.
    Flow Execute(Frame& f, size_t begin, size_t end, size_t& pc);

private:
    // Runs one decoded record. `pc` arrives holding the record's next position and is changed only
    // by jumps, skips and structured blocks.
    Flow Step(Frame& f, const Record& r, size_t begin, size_t end, size_t& pc);
    Flow DefineFunction(Frame& f, const Record& r, size_t& pc);
    Flow With(Frame& f, const Record& r, size_t begin, size_t end, size_t& pc);
    Flow Try(Frame& f, const Record& r, size_t begin, size_t end, size_t& pc);
    void PushValues(Frame& f, const Record& r);
    // Moves `pc` over `count` whole records, not bytes. Returns false when one of them does not
    // fit in the block.
    bool SkipActions(Frame& f, size_t count, size_t& pc);
    // A branch to `to`: inside the range the loop goes on; outside, the enclosing range or
    // the block's end takes over.
    Flow Branch(Frame& f, size_t to, size_t begin, size_t end, size_t& pc);
    // Callers return Flow::End right after logging, so any reported problem ends the whole block,
    // not just the current range.
    void Malformed(std::string_view what);

    Interpreter& in_;
    Machine& m_;
    Ops& ops_;
};

// After a call: code whose clip was taken off the stage meanwhile ends there. A clip waiting
// for its removal (its unload handlers run) is still there.
Flow AfterCall(const Frame& f) {
    // A frame that started with no clip is never ended this way.
    if (!f.originalClip) return Flow::Next;
    const auto base = f.base.lock();
    // An expired weak pointer means the clip object itself is gone, so the code stops.
    if (!base) return Flow::End;
    const display::MovieClip* clip = base->AsMovieClip();
    return clip && clip->Removed() ? Flow::End : Flow::Next;
}

void Runner::Malformed(std::string_view what) {
    m_.Log("actions: " + std::string(what) + "; the block ends there");
}

Flow Runner::Branch(Frame& f, size_t to, size_t begin, size_t end, size_t& pc) {
    // A target equal to code.size() is accepted: it is the block's end, and the loop treats it as
    // leaving.
    if (to > f.code.size()) {
        Malformed("a jump leaves the block");
        return Flow::End;
    }
    pc = to;
    // Only a target inside [begin, end) continues in this loop. Anything else is reported as Jump
    // so the enclosing range, or the block's end, handles it.
    if (to >= begin && to < end) return Flow::Next;
    return Flow::Jump;
}

Flow Runner::Execute(Frame& f, size_t begin, size_t end, size_t& pc) {
    // Each call starts at the range's beginning. Callers read the final position back through
    // `pc`.
    pc = begin;
    while (true) {
        // Running off the end of the range or of the code is the normal way out of a range, not an
        // error.
        if (pc >= end || pc >= f.code.size()) return Flow::Next;
        // Every decoded action is counted first, including one that turns out to be malformed.
        m_.CountAction();
        // When the player's path epoch has moved since this frame last looked, Ops re-resolves the
        // frame's targets before the next action runs.
        if (const display::MoviePlayer* player = m_.Player();
            player && player->PathEpoch() != f.pathEpoch) {
            f.pathEpoch = player->PathEpoch();
            ops_.FollowRemovedClips(f);
        }
        Record r;
        if (!ReadRecord(f.code, pc, r)) {
            Malformed("an action runs past the end of its block");
            return Flow::End;
        }
        // kEnd stops the whole block, even inside a with or try range.
        if (r.code == kEnd) return Flow::End;
        // Seeded with the record's end, so Step writes it only when it jumps or skips.
        size_t next = r.next;
        const Flow flow = Step(f, r, begin, end, next);
        if (flow == Flow::Next) {
            pc = next;
            continue;
        }
        // A jump landing inside this range continues here; otherwise it goes up with `pc` at the
        // target.
        if (flow == Flow::Jump) {
            pc = next;
            if (pc >= begin && pc < end) continue;
            return Flow::Jump;
        }
        // Return and End travel up unchanged, with `pc` where control left.
        pc = next;
        return flow;
    }
}

// Used by WaitForFrame to skip the actions after it. `pc` starts at the record following the wait
// action.
bool Runner::SkipActions(Frame& f, size_t count, size_t& pc) {
    for (size_t i = 0; i < count; ++i) {
        Record r;
        if (!ReadRecord(f.code, pc, r)) return false;
        pc = r.next;
    }
    return true;
}

// The payload is a sequence of values, each a one-byte type tag followed by its data. Decoding
// stops at the first truncated or unknown entry, and values already pushed stay on the stack.
void Runner::PushValues(Frame& f, const Record& r) {
    Payload in(r.payload);
    while (!in.AtEnd()) {
        uint8_t type = 0;
        in.U8(type);
        switch (type) {
            // Type 0 is a string read up to its terminator.
            case 0: {
                std::string s;
                if (!in.String(s)) {
                    m_.Log("actions: a pushed string has no end");
                    return;
                }
                ops_.Push(Value(std::move(s)));
                break;
            }
            // Type 1 is four bytes reinterpreted as a float and widened to double.
            case 1: {
                uint32_t bits = 0;
                if (!in.U32(bits)) return;
                float value;
                std::memcpy(&value, &bits, 4);
                ops_.Push(Value(double(value)));
                break;
            }
            // Type 2 pushes null and type 3 undefined.
            case 2:
                ops_.Push(Value::Null());
                break;
            case 3:
                ops_.Push(Value());
                break;
            // Type 4 reads a register. A number that RegisterSlot cannot map pushes undefined
            // instead.
            case 4: {
                uint8_t reg = 0;
                if (!in.U8(reg)) return;
                const Value* slot = RegisterSlot(f, reg);
                ops_.Push(slot ? *slot : Value());
                break;
            }
            // Type 5 is a boolean, and any nonzero byte counts as true.
            case 5: {
                uint8_t b = 0;
                if (!in.U8(b)) return;
                ops_.Push(Value(b != 0));
                break;
            }
            // Type 6 is a double stored as its high 32-bit word, then its low word, joined before
            // reinterpretation.
            case 6: {
                uint32_t high = 0, low = 0;
                if (!in.U32(high) || !in.U32(low)) return;
                const uint64_t bits = (uint64_t(high) << 32) | low;
                double value;
                std::memcpy(&value, &bits, 8);
                ops_.Push(Value(value));
                break;
            }
            // Type 7 is a signed 32-bit integer. For example, bits 0xFFFFFFFF push -1.
            case 7: {
                uint32_t bits = 0;
                if (!in.U32(bits)) return;
                ops_.Push(Value(double(int32_t(bits))));
                break;
            }
            // Types 8 and 9 index the constant pool with one or two bytes. With no pool, or an
            // index past its end, the push is undefined.
            case 8:
            case 9: {
                uint16_t index = 0;
                if (type == 8) {
                    uint8_t i8 = 0;
                    if (!in.U8(i8)) return;
                    index = i8;
                } else if (!in.U16(index)) {
                    return;
                }
                if (f.constants && index < f.constants->size()) {
                    ops_.Push((*f.constants)[index]);
                } else {
                    ops_.Push(Value());
                }
                break;
            }
            default:
                m_.Log("actions: a push of unknown type " + std::to_string(type));
                return;
        }
    }
}

// Payload: name, parameter count, then for DefineFunction2 a register count and flags. Each
// parameter follows, with a register byte only under DefineFunction2, then its name, and last the
// body size. The body sits in the code right after this record; it is copied out and `pc` is set
// past it, so the body never runs in place.
Flow Runner::DefineFunction(Frame& f, const Record& r, size_t& pc) {
    auto code = std::make_shared<FunctionCode>();
    Payload in(r.payload);
    uint16_t paramCount = 0;
    bool ok = in.String(code->name) && in.U16(paramCount);
    if (ok && r.code == kDefineFunction2) {
        code->defineFunction2 = true;
        ok = in.U8(code->registerCount) && in.U16(code->flags);
    }
    // The loop stops at the first failed read, and the !ok check below then ends the block.
    for (uint16_t i = 0; ok && i < paramCount; ++i) {
        uint8_t reg = 0;
        std::string name;
        if (code->defineFunction2) ok = in.U8(reg);
        ok = ok && in.String(name);
        code->params.emplace_back(reg, std::move(name));
    }
    uint16_t size = 0;
    ok = ok && in.U16(size);
    if (!ok) {
        Malformed("a function definition is cut short");
        return Flow::End;
    }
    // Body size counts from the record's end; a body reaching past the code is rejected.
    if (r.next + size > f.code.size()) {
        Malformed("a function's body runs past the end of its block");
        return Flow::End;
    }
    code->body.assign(f.code.begin() + long(r.next), f.code.begin() + long(r.next + size));
    // Shares the pool in force now. A later ConstantPool record installs a new vector, so it does
    // not change what this function sees.
    code->constants = f.constants;
    code->swfVersion = m_.SwfVersion();
    // The function closes over the scope chain and target current at definition time. RunFunction
    // later builds its local scope on that chain, not on the caller's.
    auto* function = m_.New<ScriptFunction>(std::move(code), f.scope, f.target);
    pc = r.next + size;
    const std::string& name = function->Code().name;
    // An anonymous function is a value pushed for the next action. A named one is defined and
    // nothing is pushed.
    if (name.empty()) {
        ops_.Push(Value(function));
    } else {
        // A named function is a variable of the function's scope or of the clip.
        ops_.DefineLocal(f, name, Value(function), false);
    }
    return Flow::Next;
}

// The payload is the body size, and the body follows this record. The object is popped only after
// both size checks pass.
Flow Runner::With(Frame& f, const Record& r, size_t begin, size_t end, size_t& pc) {
    Payload in(r.payload);
    uint16_t size = 0;
    if (!in.U16(size)) {
        Malformed("a with block is cut short");
        return Flow::End;
    }
    const size_t blockEnd = r.next + size;
    if (blockEnd > f.code.size()) {
        Malformed("a with block runs past the end of its block");
        return Flow::End;
    }
    const Value value = ops_.Pop(f);
    Object* object = m_.ToObject(value);
    // Nesting limit by movie version: 15 levels for SWF 6 and later, 7 before.
    const int maxDepth = m_.SwfVersion() >= 6 ? 15 : 7;
    // A value that does not convert to an object also skips the body, but without a log line.
    if (!object || f.withDepth >= maxDepth) {
        // Flash Player skips the block.
        if (object) m_.Log("actions: with blocks nest deeper than " + std::to_string(maxDepth));
        return Branch(f, blockEnd, begin, end, pc);
    }
    const ScopePtr outer = f.scope;
    // The with object goes in front of the existing chain, so its members are found before the
    // frame's own scope.
    f.scope = std::make_shared<Scope>(Scope{Scope::Kind::With, object, outer});
    ++f.withDepth;
    size_t inner = 0;
    Flow flow;
    try {
        flow = Execute(f, r.next, blockEnd, inner);
    } catch (...) {
        --f.withDepth;
        f.scope = outer;
        throw;
    }
    --f.withDepth;
    f.scope = outer;
    // Running off the body's end continues after the block, inside or outside this range.
    if (flow == Flow::Next) return Branch(f, blockEnd, begin, end, pc);
    pc = inner;
    // A jump out of the body stays in this loop when it lands in this range; otherwise it goes up.
    if (flow == Flow::Jump) return (pc >= begin && pc < end) ? Flow::Next : Flow::Jump;
    return flow;
}

// Payload: a flags byte, then the try, catch and finally sizes, then the catch variable. The
// variable is a register byte when flag 4 is set, otherwise a name. The three bodies follow the
// record back to back.
Flow Runner::Try(Frame& f, const Record& r, size_t begin, size_t end, size_t& pc) {
    Payload in(r.payload);
    uint8_t flags = 0;
    uint16_t trySize = 0, catchSize = 0, finallySize = 0;
    if (!in.U8(flags) || !in.U16(trySize) || !in.U16(catchSize) || !in.U16(finallySize)) {
        Malformed("a try block is cut short");
        return Flow::End;
    }
    const bool catchInRegister = (flags & 4) != 0;
    std::string catchName;
    uint8_t catchRegister = 0;
    if (catchInRegister ? !in.U8(catchRegister) : !in.String(catchName)) {
        Malformed("a try block's catch variable is cut short");
        return Flow::End;
    }
    // Flag 1 means a catch body is present and flag 2 a finally body.
    const bool hasCatch = (flags & 1) != 0;
    const bool hasFinally = (flags & 2) != 0;
    const size_t tryStart = r.next;
    // For example, r.next = 100 with sizes 10, 6 and 4 puts catch at 110, finally at 116 and the
    // end of all three at 120.
    const size_t catchStart = tryStart + trySize;
    const size_t finallyStart = catchStart + catchSize;
    const size_t afterAll = finallyStart + finallySize;
    if (afterAll > f.code.size()) {
        Malformed("a try block runs past the end of its block");
        return Flow::End;
    }
    // Each nested try is a nested C++ call through Execute, so the depth is capped.
    if (f.tryDepth >= kMaxTryDepth) {
        Malformed("try blocks nest too deep");
        return Flow::End;
    }
    ++f.tryDepth;
    // Lowers the depth on every way out, including a rethrow.
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{f.tryDepth};

    // Snapshot of stack height, scope and with depth. A throw out of the try body restores them so
    // the catch body starts from the state the try began with.
    const size_t stackAtTry = ops_.Stack().size();
    std::optional<ScriptThrow> pending;
    const ScopePtr scopeAtTry = f.scope;
    const int withAtTry = f.withDepth;
    size_t inner = 0;
    Flow flow = Flow::Next;
    try {
        flow = Execute(f, tryStart, catchStart, inner);
    } catch (ScriptThrow& thrown) {
        f.scope = scopeAtTry;
        f.withDepth = withAtTry;
        if (ops_.Stack().size() > stackAtTry) ops_.Stack().resize(stackAtTry);
        if (hasCatch) {
            if (catchInRegister) {
                if (Value* slot = RegisterSlot(f, catchRegister)) *slot = thrown.value;
            } else {
                // A named catch variable is set through normal variable lookup, not declared as a
                // new local.
                ops_.SetVariable(f, catchName, thrown.value);
            }
            try {
                flow = Execute(f, catchStart, finallyStart, inner);
            } catch (ScriptThrow& again) {
                f.scope = scopeAtTry;
                f.withDepth = withAtTry;
                // A throw from the catch body is held until the finally body has run.
                pending = std::move(again);
            }
        } else {
            // With no catch body, the throw is held across the finally body and raised after it.
            pending = std::move(thrown);
        }
    }
    // Compilers end the try and catch blocks with a jump to the finally block (or past it):
    // that is the normal way out.
    if (flow == Flow::Jump && inner >= finallyStart && inner <= afterAll) flow = Flow::Next;
    // A normal finish continues after all three bodies, not after the try body alone.
    if (flow == Flow::Next) inner = afterAll;
    if (hasFinally) {
        // The finally block runs on every way out; a return or jump in it wins.
        const Value returned = f.returnValue;
        size_t finallyPc = 0;
        Flow finallyFlow = Execute(f, finallyStart, afterAll, finallyPc);
        // A jump to the finally block's own end is its normal way out.
        if (finallyFlow == Flow::Jump && finallyPc == afterAll) finallyFlow = Flow::Next;
        // A return, end or outward jump inside finally wins: any held throw is dropped, and
        // control leaves where finally left.
        if (finallyFlow != Flow::Next) {
            pending.reset();
            flow = finallyFlow;
            inner = finallyPc;
        } else {
            f.returnValue = returned;
        }
    }
    // A held throw goes on only after finally has run.
    if (pending) throw *pending;
    if (flow == Flow::Next) return Branch(f, afterAll, begin, end, pc);
    pc = inner;
    if (flow == Flow::Jump) return (pc >= begin && pc < end) ? Flow::Next : Flow::Jump;
    return flow;
}

}  // namespace

// ---- the interpreter ----

Interpreter::Interpreter(Machine& machine) : machine_(machine) {}
Interpreter::~Interpreter() = default;

// The stack is cleared only when no script is running, so values a previous top-level block left
// behind do not reach the next one. A nested run never clears it.
void Interpreter::NewFrame() {
    if (frames_.empty()) stack_.clear();
}

// Roots are the shared registers, the whole stack, and for each running frame its scope chain,
// targets, registers, activation, arguments, call links, return value and argument values.
void Interpreter::MarkRoots(Marker& marker) {
    for (const Value& v : sharedRegisters_) marker.Mark(v);
    for (const Value& v : stack_) marker.Mark(v);
    for (Frame* f : frames_) {
        MarkScope(marker, f->scope.get());
        marker.Mark(f->target);
        marker.Mark(f->originalTarget);
        marker.Mark(f->self);
        for (const Value& v : f->registers) marker.Mark(v);
        for (const Value& v : f->blockRegisters) marker.Mark(v);
        marker.Mark(f->activation);
        marker.Mark(f->arguments);
        marker.Mark(f->callee);
        marker.Mark(f->caller);
        marker.Mark(f->home);
        marker.Mark(f->returnValue);
        for (const Value& v : f->args) marker.Mark(v);
    }
}

display::MovieClip* Interpreter::CurrentClip() const {
    // The clip the innermost frame started with, not the one a tellTarget may have switched to;
    // null when no script is running.
    return frames_.empty() ? nullptr : frames_.back()->originalClip;
}

Object* Interpreter::ResolveTargetPath(Object* start, std::string_view path) {
    Ops ops{*this, machine_};
    // Paths resolve from the innermost running frame, or with no frame at all when none is
    // running.
    return ops.ResolvePath(frames_.empty() ? nullptr : frames_.back(), start, path);
}

void Interpreter::Run(Object* target, std::span<const uint8_t> code, display::MovieClip* clip) {
    Ops ops{*this, machine_};
    Runner runner(*this, machine_, ops);
    Frame f;
    f.code = code;
    // A null target runs the block on the global object, and the clip is then derived from the
    // target when not given.
    f.target = target ? target : machine_.Global();
    f.clip = clip ? clip : ops.ClipOf(f.target);
    f.originalTarget = f.target;
    f.originalClip = f.clip;
    // The weak reference lets AfterCall notice that this clip was destroyed during a call.
    if (f.clip) f.base = f.clip->weak_from_this();
    // Epoch snapshot, so Execute re-resolves targets only after the player's paths change.
    if (machine_.Player()) f.pathEpoch = machine_.Player()->PathEpoch();
    f.self = Value(f.target);
    f.sharedRegisters = f.blockRegisters;
    auto global = std::make_shared<Scope>(Scope{Scope::Kind::Global, machine_.Global(), nullptr});
    // SWF 4 movies see no global object: their names live on clips alone.
    f.scope = f.target == machine_.Global() || machine_.SwfVersion() < 5
                  ? std::make_shared<Scope>(Scope{Scope::Kind::Target, f.target, nullptr})
                  : std::make_shared<Scope>(Scope{Scope::Kind::Target, f.target, global});
    // A block run inside another script keeps the stack it found.
    const bool nested = !frames_.empty();
    // A top-level block starts its stack at zero, and its guard does not trim. NewFrame clears the
    // stack before the next top-level run instead.
    f.stackBase = nested ? stack_.size() : 0;
    StackGuard stackGuard(stack_, f.stackBase, nested);
    // Guards are destroyed in reverse order, so the frame leaves frames_ before the stack is
    // trimmed.
    FrameGuard frameGuard(frames_, f);
    size_t pc = 0;
    // The final Flow is not used: End, Return, finishing the code or a jump outside it all simply
    // end the block.
    runner.Execute(f, 0, code.size(), pc);
}

Value Interpreter::RunFunction(ScriptFunction& function, const Value& self, Object* home,
                               std::span<const Value> args) {
    Ops ops{*this, machine_};
    Runner runner(*this, machine_, ops);
    const FunctionCode& code = function.Code();
    Frame* callerFrame = frames_.empty() ? nullptr : frames_.back();
    // The call-action flag is read once and cleared at once, so calls this body makes start with
    // it false unless a call action sets it again.
    const bool fromAction = callFromAction_ && callerFrame;
    callFromAction_ = false;

    Frame f;
    // Takes the caller frame's shared registers, or the interpreter's own when no script is
    // running.
    f.sharedRegisters = callerFrame ? callerFrame->sharedRegisters : sharedRegisters_;
    f.code = code.body;
    f.isFunction = true;
    f.callee = &function;
    // The caller is the calling frame's callee, which is null for timeline code.
    f.caller = callerFrame ? callerFrame->callee : nullptr;
    f.home = home;
    f.self = self;
    if (Object* object = self.GetObject(); object && home &&
        !(code.defineFunction2 && (code.flags & FunctionFlag::SuppressSuper))) {
        // super() and super.name follow this place on the chain, not the object.
        for (int depth = 0; object && depth < 256; ++depth, object = object->Proto()) {
            if (object == home) {
                f.homeDepth = depth;
                break;
            }
        }
    }
    f.args = args;
    f.constants = code.constants;
    f.target = function.DefinedTarget();
    // A function with no defining target runs on its caller's target, or on the global object when
    // there is no caller.
    if (!f.target) f.target = callerFrame ? callerFrame->target : machine_.Global();
    f.clip = ops.ClipOf(f.target);
    if (!f.clip && callerFrame && function.DefinedTarget()) {
        // The defining clip is gone: timeline actions act where the call came from.
        f.clip = callerFrame->clip;
    }
    f.originalTarget = f.target;
    f.originalClip = f.clip;
    if (f.clip) f.base = f.clip->weak_from_this();
    if (machine_.Player()) f.pathEpoch = machine_.Player()->PathEpoch();
    // A fresh activation object with no prototype holds this call's locals and its non-register
    // parameters.
    f.activation = machine_.New<Object>(nullptr);
    f.scope = std::make_shared<Scope>(Scope{Scope::Kind::Local, f.activation,
                                            function.DefinedScope()});
    // Everything the body pushes above this base is dropped on exit unless Keep is called below.
    f.stackBase = stack_.size();
    StackGuard stackGuard(stack_, f.stackBase, true);
    FrameGuard frameGuard(frames_, f);

    if (code.defineFunction2) {
        // Preloading starts at register 1 and takes registers in a fixed order: this, arguments,
        // super, _root, _parent, _global. A value whose register number is past registerCount is
        // dropped, but the numbering still advances. For example, PreloadThis and PreloadRoot with
        // registerCount 3 put this in register 1 and _root in register 2.
        f.registers.resize(code.registerCount);
        size_t r = 1;
        auto preload = [&](const Value& v) {
            if (r < f.registers.size()) f.registers[r] = v;
            ++r;
        };
        const uint16_t flags = code.flags;
        // Suppressing `this` or `super` wins over preloading it.
        if ((flags & FunctionFlag::PreloadThis) && !(flags & FunctionFlag::SuppressThis)) {
            preload(self);
        }
        if (flags & FunctionFlag::PreloadArguments) preload(Value(ops.ArgumentsOf(f)));
        if ((flags & FunctionFlag::PreloadSuper) && !(flags & FunctionFlag::SuppressSuper)) {
            preload(Value(ops.SuperOf(f)));
        }
        if (flags & FunctionFlag::PreloadRoot) preload(Value(ops.RootObject(&f)));
        if (flags & FunctionFlag::PreloadParent) {
            // A clip without a parent takes no register: _global moves up into it.
            const Value parent = f.target ? f.target->Get("_parent") : Value();
            if (parent.IsObject()) preload(parent);
        }
        if (flags & FunctionFlag::PreloadGlobal) preload(Value(machine_.Global()));
        // Names that are suppressed or preloaded into registers are not visible by name inside the
        // body.
        f.argumentsVisible = !(flags & (FunctionFlag::SuppressArguments |
                                        FunctionFlag::PreloadArguments));
        f.superVisible = !(flags & (FunctionFlag::SuppressSuper | FunctionFlag::PreloadSuper));
        f.thisVisible = !(flags & (FunctionFlag::SuppressThis | FunctionFlag::PreloadThis));
        // A parameter with a register number goes into that register when it exists, and one with
        // register 0 becomes a local on the activation. Missing arguments become undefined.
        for (size_t i = 0; i < code.params.size(); ++i) {
            const auto& [reg, name] = code.params[i];
            const Value arg = i < args.size() ? args[i] : Value();
            if (reg != 0 && reg < f.registers.size()) {
                f.registers[reg] = arg;
            } else if (reg == 0) {
                f.activation->Define(name, arg);
            }
        }
    } else {
        // Plain DefineFunction parameters are all locals. Extra arguments are reachable only
        // through f.args.
        for (size_t i = 0; i < code.params.size(); ++i) {
            f.activation->Define(code.params[i].second, i < args.size() ? args[i] : Value());
        }
    }

    size_t pc = 0;
    // Only kReturn sets returnValue, so a body that ends any other way returns the frame's default
    // value.
    const Flow flow = runner.Execute(f, 0, f.code.size(), pc);
    (void)flow;
    // A function called by a call action shares its caller's stack: values its body pushed
    // and did not pop stay there (up to a bound), as in Flash Player.
    if (fromAction && stack_.size() < kMaxKeptStack) stackGuard.Keep();
    return f.returnValue;
}

// ---- one action ----

namespace {

// "_level3" -> 3; -1 for any other target.
int LevelOf(std::string_view target) {
    // Matches the prefix case-insensitively and then one to six digits. For example, "_LEVEL12"
    // gives 12, while "_level" alone and "_level1234567" give -1.
    constexpr std::string_view prefix = "_level";
    if (target.size() <= prefix.size() || target.size() > prefix.size() + 6) return -1;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = target[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i]) return -1;
    }
    int level = 0;
    for (char c : target.substr(prefix.size())) {
        if (c < '0' || c > '9') return -1;
        level = level * 10 + (c - '0');
    }
    return level;
}

// GetURL and GetURL2: loadMovie, loadMovieNum, unloadMovie, loadVariables (Loading.h); URLs
// for browser windows are not opened.
void GetUrl(Machine& m, Ops& o, Frame& f, const std::string& url, const std::string& target,
            uint8_t flags) {
    // An fscommand URL, in any letter case, goes to Ops whatever the flags and target are.
    constexpr std::string_view kCommand = "fscommand:";
    if (url.size() >= kCommand.size() &&
        text::EqualsIgnoreAsciiCase(std::string_view(url).substr(0, kCommand.size()), kCommand)) {
        o.GetUrl(url, target);  // fscommand("quit") ends the movie; the rest are ignored
        return;
    }
    // Flag 0x80 loads variables and flag 0x40 names a clip as the target. kGetURL passes 0, so its
    // only working targets are _level0 and fscommand.
    const bool variables = (flags & 0x80) != 0;
    const bool clipTarget = (flags & 0x40) != 0;
    display::MovieClip* clip = nullptr;
    const int level = LevelOf(target);
    // Only _level0 is handled, and it means the player's root clip; other levels are refused with
    // a log line.
    if (level >= 0) {
        if (level != 0) {
            m.Log("loading into _level" + std::to_string(level) + " is not supported");
            return;
        }
        display::MoviePlayer* player = m.Player();
        clip = player ? player->Root() : nullptr;
    } else if (clipTarget || variables) {
        // An empty target means the frame's current target; otherwise the path resolves from it.
        Object* object = target.empty() ? f.target : o.ResolvePath(&f, f.target, target);
        clip = object ? o.ClipOf(object) : nullptr;
        if (!clip) return;
    } else {
        m.Log("getURL(\"" + url + "\", \"" + target + "\") is not supported");
        return;
    }
    if (!clip) return;
    if (variables) {
        m.GetLoads().LoadVariables(*clip, url);
    } else if (url.empty()) {
        m.GetLoads().UnloadMovie(*clip);
    } else {
        m.GetLoads().LoadMovie(*clip, url);
    }
}

// Each case pops its operands top first. It returns Next unless it changes control, and results
// are pushed back onto the same shared stack.
Flow Runner::Step(Frame& f, const Record& r, size_t begin, size_t end, size_t& pc) {
    Ops& o = ops_;
    const int version = m_.SwfVersion();
    switch (r.code) {
        // ---- SWF 3: the timeline ----
        case kNextFrame:
            // Timeline actions do nothing when the frame has no clip.
            if (f.clip) f.clip->NextFrame();
            return Flow::Next;
        case kPrevFrame:
            if (f.clip) f.clip->PreviousFrame();
            return Flow::Next;
        case kPlay:
            if (f.clip) f.clip->Play();
            return Flow::Next;
        case kStop:
            if (f.clip) f.clip->Stop();
            return Flow::Next;
        // The quality toggle is accepted and has no effect.
        case kToggleQuality:
            return Flow::Next;
        case kStopSounds:
            if (m_.Player()) m_.Player()->StopSounds();
            return Flow::Next;
        case kGotoFrame: {
            Payload in(r.payload);
            uint16_t frame = 0;
            // The payload frame is zero-based and GotoFrame is given it plus one, so 0 becomes
            // frame 1. The second argument is whether the clip is currently not playing.
            if (in.U16(frame) && f.clip) f.clip->GotoFrame(uint32_t(frame) + 1, !f.clip->Playing());
            return Flow::Next;
        }
        case kGoToLabel: {
            Payload in(r.payload);
            std::string label;
            if (in.String(label) && f.clip) f.clip->GotoLabel(label, !f.clip->Playing());
            return Flow::Next;
        }
        case kGetURL: {
            Payload in(r.payload);
            std::string url, target;
            // A failed read leaves that string empty.
            in.String(url);
            in.String(target);
            GetUrl(m_, o, f, url, target, 0);
            return Flow::Next;
        }
        case kWaitForFrame: {
            Payload in(r.payload);
            uint16_t frame = 0;
            uint8_t skip = 0;
            if (!in.U16(frame) || !in.U8(skip)) return Flow::Next;
            // The payload frame is turned one-based for FrameLoaded. When the frame is not loaded,
            // the next `skip` records are passed over, and a skip running past the code ends the
            // block.
            if (!o.FrameLoaded(f, Value(double(frame) + 1)) && !SkipActions(f, skip, pc)) {
                return Flow::End;
            }
            return Flow::Next;
        }
        case kSetTarget: {
            Payload in(r.payload);
            std::string target;
            in.String(target);
            // An empty target returns to the frame's original target.
            if (target.empty()) {
                o.SetTarget(f, nullptr);
            } else {
                // Paths resolve from the original target, not from an earlier tellTarget.
                Object* t = o.ResolvePath(&f, f.originalTarget, target);
                if (t && t->AsDisplayObject()) {
                    o.SetTarget(f, t);
                } else {
                    m_.Log("tellTarget: no clip at \"" + target + "\"");
                    // The invalid-target mark makes later property actions on "" find no object.
                    o.SetInvalidTarget(f);
                }
            }
            return Flow::Next;
        }

        // ---- SWF 4: stack, arithmetic, variables ----
        case kPush:
            PushValues(f, r);
            return Flow::Next;
        case kPop:
            o.Pop(f);
            return Flow::Next;
        case kAdd:
        case kSubtract:
        case kMultiply:
        case kDivide: {
            // Both leave the stack first; the deeper one converts first.
            const Value bv = o.Pop(f);
            const Value av = o.Pop(f);
            const double a = m_.ToNumber(av);
            const double b = m_.ToNumber(bv);
            if (r.code == kAdd) o.Push(Value(a + b));
            else if (r.code == kSubtract) o.Push(Value(a - b));
            else if (r.code == kMultiply) o.Push(Value(a * b));
            else if (b == 0 && version < 5) o.Push(Value("#ERROR#"));
            else o.Push(Value(a / b));
            return Flow::Next;
        }
        case kEquals: {
            // Unlike Add and Less, Equals converts the top operand first.
            const double b = m_.ToNumber(o.Pop(f));
            const double a = m_.ToNumber(o.Pop(f));
            o.Push(o.Bool(a == b));
            return Flow::Next;
        }
        case kLess: {
            // Both leave the stack first; the deeper one converts first.
            const Value bv = o.Pop(f);
            const Value av = o.Pop(f);
            const double a = m_.ToNumber(av);
            const double b = m_.ToNumber(bv);
            o.Push(o.Bool(a < b));
            return Flow::Next;
        }
        case kAnd:
        case kOr: {
            // The top operand is popped first, and the deeper one is converted first.
            const Value bv = o.Pop(f);
            const bool a = m_.ToBoolean(o.Pop(f));
            const bool b = m_.ToBoolean(bv);
            o.Push(o.Bool(r.code == kAnd ? (a && b) : (a || b)));
            return Flow::Next;
        }
        case kNot:
            o.Push(o.Bool(!m_.ToBoolean(o.Pop(f))));
            return Flow::Next;
        case kStringEquals:
        case kStringLess:
        case kStringGreater: {
            const Value bv = o.Pop(f);
            const Value av = o.Pop(f);
            const std::string a = m_.ToString(av);
            const std::string b = m_.ToString(bv);
            // std::string::compare orders by byte value.
            const int c = a.compare(b);
            o.Push(o.Bool(r.code == kStringEquals ? c == 0 : r.code == kStringLess ? c < 0 : c > 0));
            return Flow::Next;
        }
        case kStringLength:
        case kMBStringLength: {
            const std::string s = m_.ToString(o.Pop(f));
            // Multibyte counting applies to the MB action or to any SWF 6 and later movie.
            o.Push(Value(double(StringLength(s, r.code == kMBStringLength || version >= 6))));
            return Flow::Next;
        }
        case kStringExtract:
        case kMBStringExtract: {
            // Pops count, then index, then the string, so the string was pushed first.
            const double count = m_.ToNumber(o.Pop(f));
            const double index = m_.ToNumber(o.Pop(f));
            const std::string s = m_.ToString(o.Pop(f));
            o.Push(Value(Substring(s, index, count, r.code == kMBStringExtract || version >= 6)));
            return Flow::Next;
        }
        case kStringAdd: {
            const Value bv = o.Pop(f);
            const Value av = o.Pop(f);
            const std::string a = m_.ToString(av);
            const std::string b = m_.ToString(bv);
            o.Push(Value(o.Concat(a, b)));
            return Flow::Next;
        }
        case kToInteger:
            // Truncates through DoubleToInt32 and pushes the integer back as a number.
            o.Push(Value(double(DoubleToInt32(m_.ToNumber(o.Pop(f))))));
            return Flow::Next;
        case kCharToAscii:
        case kMBCharToAscii: {
            const std::string s = m_.ToString(o.Pop(f));
            if (s.empty()) {
                // An empty string gives 0.
                o.Push(Value(0));
            } else if (r.code == kMBCharToAscii || version >= 6) {
                // The first UTF-16 unit; a character past the basic plane gives U+FFFD.
                const std::u32string chars = text::DecodeUtf8(s.substr(0, 4));
                const uint32_t c = chars.empty() ? 0 : uint32_t(chars[0]);
                o.Push(Value(double(c > 0xFFFF ? 0xFFFD : c)));
            } else {
                // Older movies use the first byte. For example, a multi-byte UTF-8 character gives
                // only its lead byte.
                o.Push(Value(double(uint8_t(s[0]))));
            }
            return Flow::Next;
        }
        case kAsciiToChar:
        case kMBAsciiToChar: {
            const uint32_t code = uint32_t(DoubleToInt32(m_.ToNumber(o.Pop(f))));
            std::string s;
            if (r.code == kMBAsciiToChar || version >= 6) {
                const uint32_t c = r.code == kMBAsciiToChar ? code & 0xFFFF : code & 0xFFFF;
                // Code 0 gives an empty string in both branches.
                if (c != 0) text::AppendUtf8(s, char32_t(c));
            } else if ((code & 0xFF) != 0) {
                // Only the low byte is used. For example, 321 gives 65, which is "A".
                s.push_back(char(code & 0xFF));
            }
            o.Push(Value(std::move(s)));
            return Flow::Next;
        }
        case kGetVariable: {
            const std::string name = m_.ToString(o.Pop(f));
            o.Push(o.GetVariable(f, name));
            return Flow::Next;
        }
        case kSetVariable: {
            // The value is on top, and the name sits under it.
            const Value value = o.Pop(f);
            const std::string name = m_.ToString(o.Pop(f));
            o.SetVariable(f, name, value);
            return Flow::Next;
        }
        case kSetTarget2: {
            // The target is named by its text (a clip by its target path, so a clip object
            // leads to the first clip of that name); undefined resets it before SWF 7.
            const Value target = o.Pop(f);
            if ((target.IsString() && target.String().empty()) ||
                (target.IsUndefined() && version < 7)) {
                o.SetTarget(f, nullptr);
            } else {
                // A non-empty value goes through ToString, so a clip object becomes the text of
                // its path before resolution.
                const std::string path = target.IsUndefined() ? std::string() : m_.ToString(target);
                Object* t = path.empty() ? nullptr : o.ResolvePath(&f, f.originalTarget, path);
                // Only a display object on the stage can be the target.
                if (t && t->AsDisplayObject()) {
                    o.SetTarget(f, t);
                } else {
                    m_.Log("tellTarget: no clip at \"" + path + "\"");
                    o.SetInvalidTarget(f);
                }
            }
            return Flow::Next;
        }
        case kGetProperty: {
            // An index that is not a number names no property.
            const double number = m_.ToNumber(o.Pop(f));
            const int index = std::isnan(number) ? -1 : DoubleToInt32(number);
            const Value target = o.Pop(f);
            // An empty-string target means the current target, or no object after an invalid
            // tellTarget.
            const bool own = target.IsString() && target.String().empty();
            Object* t = own ? (f.targetInvalid ? nullptr : f.target) : o.TargetOf(f, target);
            const std::string_view name = PropertyName(index);
            // Pushes undefined when there is no target object or the index names no property.
            o.Push(t && !name.empty() ? t->Get(name) : Value());
            return Flow::Next;
        }
        case kSetProperty: {
            const Value value = o.Pop(f);
            const int index = DoubleToInt32(m_.ToNumber(o.Pop(f)));
            const Value target = o.Pop(f);
            const bool own = target.IsString() && target.String().empty();
            Object* t = own ? (f.targetInvalid ? nullptr : f.target) : o.TargetOf(f, target);
            const std::string_view name = PropertyName(index);
            if (t && !name.empty()) t->Set(name, value);
            return Flow::Next;
        }
        case kCloneSprite: {
            // Pops depth, then the new name, then the source clip.
            const double depth = m_.ToNumber(o.Pop(f));
            const Value name = o.Pop(f);
            const Value source = o.Pop(f);
            if (Object* s = o.TargetOf(f, source)) {
                // The action's depth is the display list's; the method adds the script bias.
                const Value args[] = {name, Value(depth - 16384)};
                m_.CallMethod(Value(s), "duplicateMovieClip", args);
            }
            return Flow::Next;
        }
        case kRemoveSprite: {
            const Value target = o.Pop(f);
            if (Object* t = o.TargetOf(f, target)) m_.CallMethod(Value(t), "removeMovieClip", {});
            return Flow::Next;
        }
        case kStartDrag: {
            const Value target = o.Pop(f);
            const Value lockCenter = o.Pop(f);
            const bool constrain = m_.ToBoolean(o.Pop(f));
            // The target, lock-center flag and constrain flag are popped first. With constraint,
            // four bounds follow, popped from y2 back to x1 and passed as x1, y1, x2, y2.
            std::vector<Value> args{lockCenter};
            if (constrain) {
                const Value y2 = o.Pop(f), x2 = o.Pop(f), y1 = o.Pop(f), x1 = o.Pop(f);
                args.insert(args.end(), {x1, y1, x2, y2});
            }
            if (Object* t = o.TargetOf(f, target)) m_.CallMethod(Value(t), "startDrag", args);
            return Flow::Next;
        }
        case kEndDrag:
            // Stops dragging through the current target's method.
            if (f.target) m_.CallMethod(Value(f.target), "stopDrag", {});
            return Flow::Next;
        case kTrace: {
            const Value v = o.Pop(f);
            std::string text;
            try {
                // Undefined is printed as the word "undefined" rather than through ToString.
                text = v.IsUndefined() ? std::string("undefined") : m_.ToString(v);
            } catch (const ScriptThrow&) {
                // A conversion that throws still prints the object's type before the throw
                // goes on.
                m_.Trace(dynamic_cast<FunctionObject*>(v.GetObject()) ? "[type Function]"
                                                                      : "[type Object]");
                throw;
            }
            m_.Trace(text);
            return Flow::Next;
        }
        case kRandomNumber: {
            const int32_t max = DoubleToInt32(m_.ToNumber(o.Pop(f)));
            // A maximum of zero or less pushes 0. Otherwise the result is uniform over [0, max-1],
            // so a maximum of 1 always gives 0.
            if (max <= 0) {
                o.Push(Value(0));
            } else {
                std::uniform_int_distribution<int32_t> pick(0, max - 1);
                o.Push(Value(double(pick(Random()))));
            }
            return Flow::Next;
        }
        case kGetTime:
            // Script time is floored to a whole number.
            o.Push(Value(std::floor(m_.ScriptTime())));
            return Flow::Next;
        case kJump:
        case kIf: {
            Payload in(r.payload);
            uint16_t raw = 0;
            // A truncated payload does not branch.
            if (!in.U16(raw)) return Flow::Next;
            // kIf pops its condition, and a false condition falls through to the next record.
            if (r.code == kIf && !m_.ToBoolean(o.Pop(f))) return Flow::Next;
            // The offset is signed and counts from the next record. For example, next = 50 with
            // raw 0xFFF6 (-10) lands at 40.
            const int64_t to = int64_t(r.next) + int16_t(raw);
            // A target equal to the code size is the block's end and is accepted.
            if (to < 0 || to > int64_t(f.code.size())) {
                Malformed("a jump leaves the block");
                return Flow::End;
            }
            pc = size_t(to);
            return Flow::Jump;
        }
        case kCall: {
            // Runs the frame actions the popped value names. The clip may be gone afterward, and
            // AfterCall then ends this block.
            o.CallFrame(f, o.Pop(f));
            return AfterCall(f);
        }
        case kGotoFrame2: {
            Payload in(r.payload);
            uint8_t flags = 0;
            uint16_t bias = 0;
            // Bit 0 is passed on as the boolean argument, and bit 1 says a 16-bit bias follows.
            in.U8(flags);
            if (flags & 2) in.U16(bias);
            o.GotoFrameValue(f, o.Pop(f), (flags & 1) != 0, bias);
            return Flow::Next;
        }
        case kGetURL2: {
            Payload in(r.payload);
            uint8_t flags = 0;
            in.U8(flags);
            // The target is on top and the URL under it.
            const std::string target = m_.ToString(o.Pop(f));
            const std::string url = m_.ToString(o.Pop(f));
            GetUrl(m_, o, f, url, target, flags);
            return Flow::Next;
        }
        case kWaitForFrame2: {
            Payload in(r.payload);
            uint8_t skip = 0;
            in.U8(skip);
            // The frame value is popped and checked whatever the movie version.
            if (!o.FrameLoaded(f, o.Pop(f)) && !SkipActions(f, skip, pc)) return Flow::End;
            return Flow::Next;
        }

        // ---- SWF 5: objects and functions ----
        case kDelete: {
            const std::string name = m_.ToString(o.Pop(f));
            const Value object = o.Pop(f);
            Object* obj = object.GetObject();
            // An undefined object before SWF 7 makes this act like Delete2.
            if (!obj && object.IsUndefined() && m_.SwfVersion() < 7) {
                // Before SWF 7 a delete without an object deletes the variable the name says.
                o.Push(Value(o.DeleteVariable(f, name)));
                return Flow::Next;
            }
            // Pushes false when the value is not an object.
            o.Push(Value(obj ? obj->Delete(name) : false));
            return Flow::Next;
        }
        case kDelete2: {
            const std::string name = m_.ToString(o.Pop(f));
            o.Push(Value(o.DeleteVariable(f, name)));
            return Flow::Next;
        }
        case kDefineLocal: {
            const Value value = o.Pop(f);
            const std::string name = m_.ToString(o.Pop(f));
            o.DefineLocal(f, name, value, false);
            return Flow::Next;
        }
        case kDefineLocal2: {
            const std::string name = m_.ToString(o.Pop(f));
            // Declares the name with an undefined value and pushes nothing.
            o.DefineLocal(f, name, Value(), true);
            return Flow::Next;
        }
        case kCallFunction: {
            const std::string name = m_.ToString(o.Pop(f));
            // The name is on top, with the argument list under it.
            const std::vector<Value> args = o.PopArgs(f);
            bool found = false;
            Object* holder = nullptr;
            Value function;
            Value self;
            // A name containing ":", "." or "/" is a path and is read as one.
            if (name.find_first_of(":./") != std::string::npos) {
                // A path's function runs on the object it was read from.
                function = o.GetVariable(f, name, &holder);
                self = holder ? Value(holder) : Value(f.target);
            } else {
                function = o.Resolve(f, name, &found, &holder);
                // A function found on a with object or a clip gets it as `this`; one found
                // among a function's locals gets the clip the code runs on.
                self = holder && holder != f.activation ? Value(holder) : Value(f.target);
            }
            // The result is pushed before AfterCall, so it is on the stack even when the block
            // then ends.
            o.Push(o.CallValue(f, function, self, nullptr, args));
            return AfterCall(f);
        }
        case kCallMethod: {
            const Value nameValue = o.Pop(f);
            const Value objectValue = o.Pop(f);
            const std::vector<Value> args = o.PopArgs(f);
            // An undefined name counts as no name.
            const std::string name = nameValue.IsUndefined() ? std::string() : m_.ToString(nameValue);
            if (name.empty()) {
                // No method name: the object itself is the function, called without a this.
                o.Push(o.CallValue(f, objectValue, Value(), nullptr, args));
                return Flow::Next;
            }
            if (auto* super = dynamic_cast<SuperObject*>(objectValue.GetObject())) {
                // EnterCall is paired with LeaveCall through Leave's destructor, so LeaveCall runs
                // even when the super method throws.
                m_.EnterCall();
                struct Leave {
                    Machine& m;
                    ~Leave() { m.LeaveCall(); }
                } leave{m_};
                o.Push(super->CallMethod(name, args));
                return Flow::Next;
            }
            // Primitives are converted to objects, so methods of strings and numbers can be
            // called.
            Object* object = m_.ToObject(objectValue);
            if (!object) {
                o.Push(Value());
                return Flow::Next;
            }
            Object* holder = nullptr;
            // The holder is the object on the prototype chain where the method was found. It is
            // passed as home so super inside the method starts from there, with the object itself
            // as fallback.
            object->Find(name, &holder);
            const Value method = object->Get(name);
            o.Push(o.CallValue(f, method, Value(object), holder ? holder : object, args));
            return AfterCall(f);
        }
        case kReturn:
            // Return travels up through every With and Try range and ends the function or block.
            f.returnValue = o.Pop(f);
            return Flow::Return;
        case kModulo: {
            // Both leave the stack first; the deeper one converts first.
            const Value bv = o.Pop(f);
            const Value av = o.Pop(f);
            const double a = m_.ToNumber(av);
            const double b = m_.ToNumber(bv);
            // std::fmod keeps the dividend's sign. For example, -7 and 3 give -1, and a zero
            // divisor gives NaN.
            o.Push(Value(std::fmod(a, b)));
            return Flow::Next;
        }
        case kNewObject: {
            const std::string name = m_.ToString(o.Pop(f));
            const std::vector<Value> args = o.PopArgs(f);
            // The constructor is looked up as a variable by name.
            const Value constructor = o.GetVariable(f, name);
            o.Push(m_.Construct(constructor, args));
            return AfterCall(f);
        }
        case kNewMethod: {
            const Value nameValue = o.Pop(f);
            const Value objectValue = o.Pop(f);
            const std::vector<Value> args = o.PopArgs(f);
            const std::string name = nameValue.IsUndefined() ? std::string() : m_.ToString(nameValue);
            // Without a name, the object value itself is the constructor.
            Value constructor = objectValue;
            if (!name.empty()) {
                Object* object = m_.ToObject(objectValue);
                if (!object) {
                    o.Push(Value());
                    return Flow::Next;
                }
                constructor = object->Get(name);
            }
            o.Push(m_.Construct(constructor, args));
            return AfterCall(f);
        }
        case kInitArray: {
            const double n = m_.ToNumber(o.Pop(f));
            // A count of zero, negative or NaN gives an empty array. A count above the code size
            // plus the stack size takes all values above this frame's base. The first value popped
            // becomes element 0.
            const size_t count = n > 0 && n <= double(f.code.size() + ops_.Stack().size())
                                     ? size_t(n)
                                     : (n > 0 ? ops_.Stack().size() - f.stackBase : 0);
            std::vector<Value> elements;
            elements.reserve(count);
            for (size_t i = 0; i < count; ++i) elements.push_back(o.Pop(f));
            o.Push(Value(m_.NewArray(std::move(elements))));
            return Flow::Next;
        }
        case kInitObject: {
            const double n = m_.ToNumber(o.Pop(f));
            // Each entry takes a value and a name, so half the values above the base bound the
            // count, plus one.
            const size_t available = (ops_.Stack().size() - std::min(ops_.Stack().size(), f.stackBase)) / 2;
            const size_t count = n > 0 ? std::min(size_t(std::min(n, 1e9)), available + 1) : 0;
            Object* object = m_.NewObject();
            // Each pair pops the value, then the name. For example, a stack of "a", 1, "b", 2 sets
            // b first, then a.
            for (size_t i = 0; i < count; ++i) {
                const Value value = o.Pop(f);
                const std::string name = m_.ToString(o.Pop(f));
                object->Set(name, value);
            }
            o.Push(Value(object));
            return Flow::Next;
        }
        case kTypeOf:
            o.Push(Value(o.TypeOf(o.Pop(f))));
            return Flow::Next;
        case kTargetPath: {
            const Value v = o.Pop(f);
            std::string path;
            // Only objects with a target path give a string; everything else gives undefined.
            if (Object* obj = v.GetObject(); obj && obj->TargetPath(path)) {
                o.Push(Value(path));
            } else {
                o.Push(Value());
            }
            return Flow::Next;
        }
        case kEnumerate: {
            const std::string name = m_.ToString(o.Pop(f));
            const Value v = o.GetVariable(f, name);
            // The variable is looked up by name, and a non-object hands Enumerate a null object.
            o.Enumerate(v.GetObject());
            return Flow::Next;
        }
        case kEnumerate2: {
            const Value v = o.Pop(f);
            o.Enumerate(v.GetObject());
            return Flow::Next;
        }
        case kAdd2: {
            const Value b = o.Pop(f);
            const Value a = o.Pop(f);
            o.Push(o.Add2(a, b));
            return Flow::Next;
        }
        case kLess2: {
            const Value b = o.Pop(f);
            const Value a = o.Pop(f);
            o.Push(o.Less(a, b));
            return Flow::Next;
        }
        case kGreater: {
            const Value b = o.Pop(f);
            const Value a = o.Pop(f);
            // Greater reuses Less with its operands swapped.
            o.Push(o.Less(b, a));
            return Flow::Next;
        }
        case kEquals2: {
            const Value b = o.Pop(f);
            const Value a = o.Pop(f);
            o.Push(Value(o.AbstractEquals(a, b)));
            return Flow::Next;
        }
        case kStrictEquals: {
            const Value b = o.Pop(f);
            const Value a = o.Pop(f);
            o.Push(Value(o.StrictEquals(a, b)));
            return Flow::Next;
        }
        case kToNumber:
            o.Push(Value(m_.ToNumber(o.Pop(f))));
            return Flow::Next;
        case kToString:
            o.Push(Value(m_.ToString(o.Pop(f))));
            return Flow::Next;
        case kPushDuplicate: {
            // Copies the top value without popping it.
            const Value v = o.Top(f);
            o.Push(v);
            return Flow::Next;
        }
        case kStackSwap: {
            const Value b = o.Pop(f);
            const Value a = o.Pop(f);
            o.Push(b);
            o.Push(a);
            return Flow::Next;
        }
        case kGetMember: {
            const Value nameValue = o.Pop(f);
            const Value objectValue = o.Pop(f);
            // Primitives are converted so their members can be read; a value that does not convert
            // gives undefined.
            Object* object = m_.ToObject(objectValue);
            if (!object) {
                o.Push(Value());
                return Flow::Next;
            }
            o.Push(object->Get(m_.ToString(nameValue)));
            return Flow::Next;
        }
        case kSetMember: {
            const Value value = o.Pop(f);
            const Value nameValue = o.Pop(f);
            const Value objectValue = o.Pop(f);
            // Only real objects take a member; a primitive target makes the store do nothing.
            if (Object* object = objectValue.GetObject()) {
                object->Set(m_.ToString(nameValue), value);
            }
            return Flow::Next;
        }
        case kIncrement:
            o.Push(Value(m_.ToNumber(o.Pop(f)) + 1));
            return Flow::Next;
        case kDecrement:
            o.Push(Value(m_.ToNumber(o.Pop(f)) - 1));
            return Flow::Next;
        case kStoreRegister: {
            Payload in(r.payload);
            uint8_t reg = 0;
            if (!in.U8(reg)) return Flow::Next;
            // Stores a copy of the top value and leaves it on the stack. A register RegisterSlot
            // cannot map is ignored.
            if (Value* slot = RegisterSlot(f, reg)) *slot = o.Top(f);
            return Flow::Next;
        }
        case kConstantPool: {
            Payload in(r.payload);
            uint16_t count = 0;
            in.U16(count);
            // Each ConstantPool installs a new vector instead of editing the old one. A string
            // that fails to read stops the pool early, keeping the entries read so far.
            auto pool = std::make_shared<std::vector<Value>>();
            pool->reserve(count);
            for (uint16_t i = 0; i < count; ++i) {
                std::string s;
                if (!in.String(s)) break;
                pool->emplace_back(std::move(s));
            }
            f.constants = std::move(pool);
            return Flow::Next;
        }
        case kDefineFunction:
        case kDefineFunction2:
            return DefineFunction(f, r, pc);
        case kWith:
            return With(f, r, begin, end, pc);

        // ---- SWF 6 and 7 ----
        case kInstanceOf: {
            const Value constructor = o.Pop(f);
            const Value object = o.Pop(f);
            o.Push(Value(o.InstanceOf(object, constructor)));
            return Flow::Next;
        }
        case kBitAnd:
        case kBitOr:
        case kBitXor:
        case kBitLShift:
        case kBitRShift:
        case kBitURShift: {
            const Value bv = o.Pop(f);
            const Value av = o.Pop(f);
            // Shift counts use only the low five bits. For example, a shift by 33 acts as a shift
            // by 1.
            const int32_t a = m_.ToInt32(av);
            const int32_t b = m_.ToInt32(bv);
            double result = 0;
            switch (r.code) {
                case kBitAnd: result = double(a & b); break;
                case kBitOr: result = double(a | b); break;
                case kBitXor: result = double(a ^ b); break;
                // The left shift is done unsigned and then read back as signed 32-bit.
                case kBitLShift: result = double(int32_t(uint32_t(a) << (uint32_t(b) & 31))); break;
                case kBitRShift: result = double(a >> (uint32_t(b) & 31)); break;
                default:
                    // A shift by zero keeps the signed value in movies up to SWF 8.
                    result = (uint32_t(b) & 31) == 0 && version <= 8
                                 ? double(a)
                                 : double(uint32_t(a) >> (uint32_t(b) & 31));
                    break;
            }
            o.Push(Value(result));
            return Flow::Next;
        }
        case kExtends: {
            const Value superclass = o.Pop(f);
            const Value subclass = o.Pop(f);
            Object* sub = subclass.GetObject();
            Object* super = superclass.GetObject();
            if (!sub || !super) return Flow::Next;
            // The new prototype inherits from the superclass's prototype. __constructor__ is
            // always set, and constructor only before SWF 7. Either operand not being an object
            // leaves everything unchanged.
            Object* prototype = m_.New<Object>(super->Get("prototype").GetObject());
            prototype->Define("__constructor__", superclass, PropFlag::DontEnum);
            if (version < 7) prototype->Define("constructor", superclass, PropFlag::DontEnum);
            sub->Set("prototype", Value(prototype));
            return Flow::Next;
        }
        case kCastOp: {
            const Value object = o.Pop(f);
            // The object is on top with the constructor under it, the reverse of kInstanceOf. The
            // result is the object itself when it is an instance, otherwise null.
            const Value constructor = o.Pop(f);
            o.Push(o.InstanceOf(object, constructor) ? object : Value::Null());
            return Flow::Next;
        }
        case kImplementsOp: {
            const Value constructor = o.Pop(f);
            const double n = m_.ToNumber(o.Pop(f));
            const size_t available = ops_.Stack().size() - std::min(ops_.Stack().size(), f.stackBase);
            // The count is capped by the values above this frame's base. Non-object entries are
            // dropped, and the list replaces the prototype's interfaces.
            const size_t count = n > 0 ? std::min(size_t(std::min(n, 1e9)), available) : 0;
            std::vector<Object*> interfaces;
            for (size_t i = 0; i < count; ++i) {
                if (Object* iface = o.Pop(f).GetObject()) interfaces.push_back(iface);
            }
            if (Object* ctor = constructor.GetObject()) {
                if (Object* proto = ctor->Get("prototype").GetObject()) {
                    proto->interfaces = std::move(interfaces);
                }
            }
            return Flow::Next;
        }
        case kThrow:
            // The throw unwinds the C++ stack to the nearest enclosing Try; without one it leaves
            // Run or RunFunction.
            throw ScriptThrow{o.Pop(f)};
        case kTry:
            return Try(f, r, begin, end, pc);
        default:
            // Unknown actions are skipped, as Flash Player skips them.
            return Flow::Next;
    }
}

}  // namespace

}  // namespace flash::avm1
