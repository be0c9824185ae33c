// Helpers the built-in classes share: arguments that may be missing, strings as the units
// Flash Player indexes them by, and the case mapping of toUpperCase, toLowerCase and the
// case-insensitive sorts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "flash/avm1/Object.h"
#include "flash/avm1/Value.h"

namespace flash::avm1 {

class Machine;
class Object;

// The argument at `index`, or undefined when the call passed fewer.
inline const Value& Arg(std::span<const Value> args, size_t index) {
    static const Value undefined;
    return index < args.size() ? args[index] : undefined;
}

// A number as a 32-bit integer the way Flash Player clamps indices and counts: NaN is 0, values
// past the range saturate, fractions go toward zero.
int32_t ClampToInt32(double number);

// Strings as the units their indices count: UTF-16 units from SWF 6 on, bytes before (older
// movies' text is kept byte for byte, each byte one unit below 0x100).
std::u16string ToUnits(const Machine& machine, std::string_view text);
std::string FromUnits(const Machine& machine, std::u16string_view units);

// Flash Player's case mapping of one UTF-16 unit (CaseTables.cpp).
char16_t ToUpperUnit(char16_t unit);
char16_t ToLowerUnit(char16_t unit);
// -1, 0, 1: the strings compared unit by unit after lower-casing both.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);

// The object a built-in constructor builds: `self` (the object `new` made, or the subclass's
// object super() passes) turned into `kind` when it is a plain object; otherwise a new object
// (of `self`'s prototype, or of `fallbackProto` when `self` is not an object).
Object* ConstructTarget(Machine& machine, const Value& self, Object* fallbackProto,
                        ObjectKind kind);

// The string a String method works on: `this` itself, a String object's primitive, or anything
// else converted as the movie's version converts it.
Value ThisStringValue(Machine& machine, const Value& self);
std::string ThisString(Machine& machine, const Value& self);
// ToUnits of a string value, remembered for the last few strings; the reference holds until the
// next call.
const std::u16string& UnitsOf(const Machine& machine, const Value& text);

}  // namespace flash::avm1
