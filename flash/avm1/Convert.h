// Conversions by Flash Player's rules, apart from those that need the machine (Machine.h).
#pragma once

#include <string>
#include <string_view>

namespace flash::avm1 {

// A number as Flash Player prints it (15 significant digits, exponent form outside
// [1e-5, 1e15), "NaN", "Infinity", "-Infinity").
std::string NumberToString(double number);
// A string as a number: decimal, hexadecimal "0x" forms and white space as the movie's version
// reads them; NaN when it is not a number.
double StringToNumber(std::string_view text, int swfVersion);

// The NaN of the global `NaN` and Number.NaN. Flash Player's == tells NaNs apart by their bits:
// a NaN equals a NaN with the same bits, so the constant equals itself but not the NaN of 0/0
// or of a conversion.
double NaNConstant();
bool SameNaN(double a, double b);

}  // namespace flash::avm1
