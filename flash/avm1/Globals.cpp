// Error, the global functions of the built-in library (parseInt, parseFloat, isNaN, isFinite,
// escape, unescape, setInterval, setTimeout, clearInterval, clearTimeout) and AsBroadcaster.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/text/Utf.h"
#include "flash/avm1/Builtins.h"
#include "flash/avm1/Convert.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"
#include "flash/avm1/Timers.h"

namespace flash::avm1 {
namespace {

constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

// ---- Error ----

void InstallError(Machine& machine) {
    NativeFunctionObject* ctor = machine.NewNative(
        // Error called as a function makes nothing.
        [](Machine&, const Value&, std::span<const Value>) -> Value { return Value(); },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            Object* error = ConstructTarget(m, self, m.Protos().errorProto, ObjectKind::Error);
            if (!Arg(args, 0).IsUndefined()) error->Set("message", args[0]);
            return Value(error);
        });
    Object* proto = machine.NewObject();
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(ctor), PropFlag::DontEnum);
    proto->Define("message", Value("Error"));
    proto->Define("name", Value("Error"));
    proto->DefineNative(
        "toString",
        [](Machine& m, const Value& self, std::span<const Value>) -> Value {
            Object* object = self.GetObject();
            // The message as it is: an object message stays an object.
            if (!object) return Value(m.ToString(Value()));
            return object->Get("message");
        },
        PropFlag::DontEnum);
    machine.MutableProtos().errorProto = proto;
    machine.Global()->Define("Error", Value(ctor), PropFlag::DontEnum);
}

// ---- parseInt, parseFloat, isNaN, isFinite ----

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool StartsWithHexPrefix(std::string_view s) {
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// Flash Player's parseInt: a "0x" prefix is taken before any space or sign (and whatever the
// radix); without a radix, a number that starts with 0 and has only octal digits is octal; a
// signed "0x" is NaN unless the radix reads "x" as a digit, then the sign is dropped.
Value ParseInt(Machine& machine, const Value&, std::span<const Value> args) {
    if (args.empty()) return Value();
    std::optional<int32_t> radix;
    if (args.size() > 1) {
        radix = machine.ToInt32(args[1]);
        if (*radix < 2 || *radix > 36) return Value(NaN());
    }
    // A String object gives its own string: its toString and valueOf are not called.
    const std::string text = ThisString(machine, args[0]);
    std::string_view s = text;
    bool ignoreSign = false;
    int32_t base = radix.value_or(10);
    if (s.size() >= 3 && (s[0] == '+' || s[0] == '-') && StartsWithHexPrefix(s.substr(1))) {
        if (radix.value_or(0) <= 33) return Value(NaN());
        ignoreSign = true;
    } else if (StartsWithHexPrefix(s)) {
        s.remove_prefix(2);
        base = radix.value_or(16);
    } else if (!radix) {
        size_t digitsFrom = std::string_view::npos;
        if (!s.empty() && s[0] == '0') {
            digitsFrom = 1;
        } else if (s.size() >= 2 && (s[0] == '+' || s[0] == '-') && s[1] == '0') {
            digitsFrom = 2;
        }
        if (digitsFrom != std::string_view::npos &&
            s.find_first_not_of("01234567", digitsFrom) == std::string_view::npos) {
            base = 8;
        }
    }
    while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\n' || s[0] == '\r')) {
        s.remove_prefix(1);
    }
    double sign = 1;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        if (s[0] == '-') sign = -1;
        s.remove_prefix(1);
    }
    if (ignoreSign) sign = 1;
    bool any = false;
    double result = 0;
    for (char c : s) {
        const int digit = DigitValue(c);
        if (digit >= base) break;
        result = result * base + digit;
        any = true;
    }
    if (!any) return Value(NaN());
    return Value(std::copysign(result, sign));
}

// Flash Player's parseFloat: leading white space, a sign, digits with one decimal point (a
// second point is skipped while no exponent has begun, and ends an exponent), an exponent whose
// digits wrap as a 32-bit integer; trailing text is ignored and "Infinity" is not a number. The
// value is built as Flash Player builds it, digit by digit (the integer part times ten plus the
// digit, each decimal digit at a tenth of the last one's weight), which is why
// parseFloat(".1499999") is 0.14999990000000005.
Value ParseFloat(Machine& machine, const Value&, std::span<const Value> args) {
    if (args.empty()) return Value();
    const std::string text = machine.ToString(args[0]);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool digits = false;
    bool dotSeen = false;
    bool exponentAllowed = true;
    double integer = 0;
    double fraction = 0;
    double weight = 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (dotSeen) {
                weight /= 10;
                fraction += (c - '0') * weight;
            } else {
                integer = integer * 10 + (c - '0');
            }
            digits = true;
        } else if (c == '.' && exponentAllowed) {
            if (!dotSeen) {
                dotSeen = true;
            } else {
                exponentAllowed = false;
            }
        } else {
            break;
        }
    }
    if (!digits) return Value(NaN());
    int32_t exponent = 0;
    if (exponentAllowed && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
        uint32_t value = 0;
        bool exponentDigits = false;
        for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
            value = value * 10u + static_cast<uint32_t>(text[j] - '0');
            exponentDigits = true;
        }
        if (exponentDigits) {
            exponent = static_cast<int32_t>(negativeExponent ? 0u - value : value);
        }
    }
    double result = integer + fraction;
    if (exponent > 0) {
        result *= std::pow(10.0, exponent);
    } else if (exponent < 0) {
        result /= std::pow(10.0, -static_cast<double>(exponent));
    }
    return Value(negative ? -result : result);
}

// ---- escape, unescape ----

// escape: every byte but ASCII letters and digits as %XX (the UTF-8 bytes from SWF 6 on).
Value Escape(Machine& machine, const Value&, std::span<const Value> args) {
    if (args.empty()) return Value();
    const std::string text = machine.ToString(args[0]);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return Value(std::move(out));
}

// unescape: %XX is a byte; a % followed by something that is not two hex digits drops the %
// and the characters read up to the first one that is not a hex digit; + is a space. From
// SWF 6 on the bytes are read as UTF-8 (a byte that is not is taken as Latin-1).
Value Unescape(Machine& machine, const Value&, std::span<const Value> args) {
    if (args.empty()) return Value();
    const std::string text = machine.ToString(args[0]);
    std::string bytes;
    int remaining = 0;
    int value = 0;
    for (char c : text) {
        if (c == '%') {
            remaining = 2;
            value = 0;
            continue;
        }
        if (remaining > 0) {
            const int digit = DigitValue(c);
            if (digit < 16) {
                value = value * 16 + digit;
                if (--remaining == 0) bytes += static_cast<char>(value);
            } else {
                remaining = 0;
            }
            continue;
        }
        bytes += (c == '+') ? ' ' : c;
    }
    if (machine.SwfVersion() >= 6) {
        return Value(text::ToUtf8(text::FromUtf8(bytes, text::InvalidUtf8::Latin1)));
    }
    return Value(std::move(bytes));
}

// ---- setInterval, setTimeout ----

Value AddTimer(Machine& machine, std::span<const Value> args, bool once) {
    Object* target = Arg(args, 0).GetObject();
    if (!target) return Value();
    Object* function = nullptr;
    Object* object = nullptr;
    std::string method;
    size_t next = 1;
    if (target->IsCallable()) {
        function = target;
    } else {
        object = target;
        method = machine.ToString(Arg(args, 1));
        next = 2;
    }
    if (Arg(args, next).IsUndefined()) return Value();
    const double interval = machine.ToInt32(args[next]);
    std::vector<Value> callArgs;
    if (args.size() > next + 1) callArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(next + 1), args.end());
    const int32_t id =
        machine.GetTimers().Add(function, object, std::move(method), interval, std::move(callArgs), once);
    if (id == 0) return Value();
    return Value(id);
}

void InstallGlobalFunctions(Machine& machine) {
    Object* global = machine.Global();
    constexpr uint32_t kGlobal = PropFlag::DontEnum;
    global->Define("NaN", Value(NaNConstant()), kGlobal);
    global->Define("Infinity", Value(std::numeric_limits<double>::infinity()), kGlobal);
    // Flash Player leaves a global `o` holding null behind its own start-up scripts.
    global->Define("o", Value::Null(), kGlobal);
    global->DefineNative("parseInt", ParseInt, kGlobal);
    global->DefineNative("parseFloat", ParseFloat, kGlobal);
    global->DefineNative(
        "isNaN",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.empty()) return Value(true);
            return Value(std::isnan(m.ToNumber(args[0])));
        },
        kGlobal);
    global->DefineNative(
        "isFinite",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.empty()) return Value(false);
            return Value(std::isfinite(m.ToNumber(args[0])));
        },
        kGlobal);
    global->DefineNative("escape", Escape, kGlobal);
    global->DefineNative("unescape", Unescape, kGlobal);
    global->DefineNative(
        "setInterval",
        [](Machine& m, const Value&, std::span<const Value> args) { return AddTimer(m, args, false); },
        kGlobal);
    global->DefineNative(
        "setTimeout",
        [](Machine& m, const Value&, std::span<const Value> args) { return AddTimer(m, args, true); },
        kGlobal);
    // clearInterval and clearTimeout are one function.
    NativeFunctionObject* clear = machine.NewNative(
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            m.GetTimers().Remove(m.ToInt32(Arg(args, 0)));
            return Value();
        });
    global->Define("clearInterval", Value(clear), kGlobal);
    global->Define("clearTimeout", Value(clear), kGlobal);
}

// ---- AsBroadcaster ----

bool SameValue(const Value& a, const Value& b) {
    if (a.GetType() != b.GetType()) return false;
    switch (a.GetType()) {
        case Type::Undefined:
        case Type::Null: return true;
        case Type::Boolean: return a.Boolean() == b.Boolean();
        case Type::Number: return a.Number() == b.Number();
        case Type::String: return a.String() == b.String();
        case Type::Object: return a.GetObject() == b.GetObject();
    }
    return false;
}

// The listener array of a broadcaster, or null.
Object* ListenersOf(Object* broadcaster) {
    return broadcaster ? broadcaster->Get("_listeners").GetObject() : nullptr;
}

size_t ListenerCount(Machine& machine, Object* listeners) {
    const int32_t length = ClampToInt32(machine.ToNumber(listeners->Get("length")));
    return length > 0 ? static_cast<size_t>(length) : 0;
}

Value AddListener(Machine& machine, const Value& self, std::span<const Value> args) {
    const Value listener = Arg(args, 0);
    if (Object* listeners = ListenersOf(self.GetObject())) {
        const size_t count = ListenerCount(machine, listeners);
        for (size_t i = 0; i < count; ++i) {
            if (SameValue(listeners->Get(std::to_string(i)), listener)) return Value(true);
        }
        const Value pushArgs[] = {listener};
        machine.CallMethod(Value(listeners), "push", pushArgs);
    }
    return Value(true);
}

Value RemoveListener(Machine& machine, const Value& self, std::span<const Value> args) {
    const Value listener = Arg(args, 0);
    Object* listeners = ListenersOf(self.GetObject());
    if (!listeners) return Value(false);
    const size_t count = ListenerCount(machine, listeners);
    for (size_t i = 0; i < count; ++i) {
        if (SameValue(listeners->Get(std::to_string(i)), listener)) {
            const Value spliceArgs[] = {Value(static_cast<double>(i)), Value(1)};
            machine.CallMethod(Value(listeners), "splice", spliceArgs);
            return Value(true);
        }
    }
    return Value(false);
}

Value BroadcastMessageMethod(Machine& machine, const Value& self, std::span<const Value> args) {
    if (args.empty() || !self.IsObject()) return Value();
    BroadcastMessage(machine, self.GetObject(), machine.ToString(args[0]), args.subspan(1));
    return Value();
}

// The shared broadcaster methods, as AsBroadcaster holds them; new ones when a movie has
// replaced them.
Value BroadcasterMethod(Machine& machine, std::string_view name, NativeFunction fallback) {
    if (Object* asBroadcaster = machine.Global()->Get("AsBroadcaster").GetObject()) {
        Value method = asBroadcaster->Get(name);
        if (method.IsObject() && method.GetObject()->IsCallable()) return method;
    }
    return Value(machine.NewNative(std::move(fallback)));
}

void InstallAsBroadcaster(Machine& machine) {
    NativeFunctionObject* ctor = machine.NewNative(
        [](Machine& m, const Value&, std::span<const Value>) -> Value { return Value(m.NewObject()); },
        [](Machine&, const Value& self, std::span<const Value>) -> Value { return self; });
    ctor->DefineNative(
        "initialize",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (!args.empty()) {
                if (Object* object = m.ToObject(args[0])) InitializeBroadcaster(m, object);
            }
            return Value();
        },
        kMethod);
    ctor->DefineNative("addListener", AddListener, kMethod);
    ctor->DefineNative("removeListener", RemoveListener, kMethod);
    ctor->DefineNative("broadcastMessage", BroadcastMessageMethod, kMethod);
    machine.Global()->Define("AsBroadcaster", Value(ctor), PropFlag::DontEnum);
}

}  // namespace

void InitializeBroadcaster(Machine& machine, Object* object) {
    if (!object) return;
    object->Define("_listeners", Value(machine.NewArray()), PropFlag::DontEnum);
    object->Define("addListener", BroadcasterMethod(machine, "addListener", AddListener), kMethod);
    object->Define("removeListener", BroadcasterMethod(machine, "removeListener", RemoveListener),
                   kMethod);
    object->Define("broadcastMessage",
                   BroadcasterMethod(machine, "broadcastMessage", BroadcastMessageMethod), kMethod);
}

bool BroadcastMessage(Machine& machine, Object* object, std::string_view name,
                      std::span<const Value> args) {
    Object* listeners = ListenersOf(object);
    if (!listeners) return false;
    const size_t count = ListenerCount(machine, listeners);
    for (size_t i = 0; i < count; ++i) {
        const Value listener = listeners->Get(std::to_string(i));
        if (listener.IsObject()) machine.CallMethod(listener, name, args);
    }
    return count > 0;
}

void InstallErrorAndGlobals(Machine& machine) {
    InstallError(machine);
    InstallGlobalFunctions(machine);
    InstallAsBroadcaster(machine);
    InstallXml(machine);
    InstallGeom(machine);
    InstallColorTransform(machine);
    InstallSystemMouseKey(machine);
    InstallContextMenu(machine);
    InstallTransform(machine);
}

}  // namespace flash::avm1
