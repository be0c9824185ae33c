// Math: the functions and constants. A function called without its argument gives NaN; min and
// max compare their first two arguments only (one argument gives NaN, none gives the identity).
// round rounds halves up: floor(x + 0.5).
//
// Math.random draws from a generator seeded the same way for every machine, so a movie runs
// the same every time it is converted; its values are multiples of 2^-31 in [0, 1), the set
// Flash Player's own generator draws from.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

constexpr uint32_t kFlags = PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly;

double NaN() { return std::nan(""); }

using Unary = double (*)(double);

void DefineUnary(Object* math, std::string_view name, Unary function) {
    math->DefineNative(
        name,
        [function](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.empty()) return Value(NaN());
            return Value(function(m.ToNumber(args[0])));
        },
        kFlags);
}

// min and max: both arguments are converted (their valueOf runs) before the answer.
Value MinMax(Machine& machine, std::span<const Value> args, bool max) {
    if (args.empty()) return Value(max ? -INFINITY : INFINITY);
    const double a = machine.ToNumber(args[0]);
    if (args.size() < 2) return Value(NaN());
    const double b = machine.ToNumber(args[1]);
    if (std::isnan(a) || std::isnan(b)) return Value(NaN());
    if (max) return Value(a < b ? b : a);
    return Value(b < a ? b : a);
}

// xorshift64*: small, fast and the same on every platform.
struct RandomState {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next31() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 33) & 0x7FFFFFFFu;
    }
};

}  // namespace

void InstallMath(Machine& machine) {
    Object* math = machine.NewObject();

    math->Define("E", Value(std::numbers::e), kFlags);
    math->Define("LN10", Value(std::numbers::ln10), kFlags);
    math->Define("LN2", Value(std::numbers::ln2), kFlags);
    math->Define("LOG10E", Value(std::numbers::log10e), kFlags);
    math->Define("LOG2E", Value(std::numbers::log2e), kFlags);
    math->Define("PI", Value(std::numbers::pi), kFlags);
    math->Define("SQRT1_2", Value(1.0 / std::numbers::sqrt2), kFlags);
    math->Define("SQRT2", Value(std::numbers::sqrt2), kFlags);

    DefineUnary(math, "abs", [](double x) { return std::fabs(x); });
    DefineUnary(math, "acos", [](double x) { return std::acos(x); });
    DefineUnary(math, "asin", [](double x) { return std::asin(x); });
    DefineUnary(math, "atan", [](double x) { return std::atan(x); });
    DefineUnary(math, "ceil", [](double x) { return std::ceil(x); });
    DefineUnary(math, "cos", [](double x) { return std::cos(x); });
    DefineUnary(math, "exp", [](double x) { return std::exp(x); });
    DefineUnary(math, "floor", [](double x) { return std::floor(x); });
    DefineUnary(math, "log", [](double x) { return std::log(x); });
    DefineUnary(math, "sin", [](double x) { return std::sin(x); });
    DefineUnary(math, "sqrt", [](double x) { return std::sqrt(x); });
    DefineUnary(math, "tan", [](double x) { return std::tan(x); });
    DefineUnary(math, "round", [](double x) { return std::floor(x + 0.5); });

    math->DefineNative(
        "atan2",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.empty()) return Value(NaN());
            const double y = m.ToNumber(args[0]);
            const double x = args.size() > 1 ? m.ToNumber(args[1]) : 0.0;
            return Value(std::atan2(y, x));
        },
        kFlags);
    math->DefineNative(
        "pow",
        [](Machine& m, const Value&, std::span<const Value> args) -> Value {
            if (args.size() < 2) return Value(NaN());
            const double base = m.ToNumber(args[0]);
            const double exponent = m.ToNumber(args[1]);
            if (std::isnan(exponent)) return Value(NaN());
            return Value(std::pow(base, exponent));
        },
        kFlags);
    math->DefineNative(
        "max",
        [](Machine& m, const Value&, std::span<const Value> args) { return MinMax(m, args, true); },
        kFlags);
    math->DefineNative(
        "min",
        [](Machine& m, const Value&, std::span<const Value> args) { return MinMax(m, args, false); },
        kFlags);
    auto random = std::make_shared<RandomState>();
    math->DefineNative(
        "random",
        [random](Machine&, const Value&, std::span<const Value>) -> Value {
            return Value(static_cast<double>(random->Next31()) / 2147483648.0);
        },
        kFlags);

    machine.Global()->Define("Math", Value(math), PropFlag::DontEnum);
}

}  // namespace flash::avm1
