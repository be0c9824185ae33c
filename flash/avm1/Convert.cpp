#include "flash/avm1/Convert.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace flash::avm1 {

namespace {

// value * 10^exp by repeated squaring of the base, multiplying or dividing as Flash Player does
// (the two directions round differently, and the digits printed depend on it).
double ScaleByPowerOfTen(double value, int exp) {
    double base = 10;
    if (exp > 0) {
        for (unsigned e = unsigned(exp); e > 0; e >>= 1) {
            if (e & 1) value *= base;
            base *= base;
        }
    } else {
        for (unsigned e = 0u - unsigned(exp); e > 0; e >>= 1) {
            if (e & 1) value /= base;
            base *= base;
        }
    }
    return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Decimal text with an optional sign, fraction and exponent; `strict` refuses anything after
// the number (Number()), otherwise trailing text is ignored (parseFloat()).
double ParseDecimal(std::string_view s, bool strict) {
    size_t i = 0;
    while (i < s.size() && IsSpace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const size_t digitsStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    int exp = int(i - digitsStart) - 1;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
    }
    if (i == digitsStart) return std::numeric_limits<double>::quiet_NaN();
    const size_t mantissaEnd = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) expNegative = s[i++] == '-';
        uint32_t e = 0;
        while (i < s.size() && IsDigit(s[i])) e = e * 10 + uint32_t(s[i++] - '0');
        const int32_t signedE = expNegative ? int32_t(0u - e) : int32_t(e);
        exp = int(uint32_t(exp) + uint32_t(signedE));
    }
    if (strict && i != s.size()) return std::numeric_limits<double>::quiet_NaN();
    double result = 0;
    for (size_t k = digitsStart; k < mantissaEnd; ++k) {
        if (s[k] == '.') continue;
        result += ScaleByPowerOfTen(double(s[k] - '0'), exp);
        exp = int(uint32_t(exp) - 1u);
    }
    return negative ? -result : result;
}

// Hexadecimal ("0x1F") and octal ("017") integers of SWF 6 and later, wrapping to 32 bits;
// nullopt-like false when the text is decimal.
bool ParseRadixInteger(std::string_view s, double& out) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body.size() < 1 || body[0] != '0') return false;
    int radix = 0;
    std::string_view digits;
    if (body.size() >= 2 && (body[1] == 'x' || body[1] == 'X')) {
        radix = 16;
        // Flash Player skips the two characters of the prefix from the start of the text, so a
        // signed hexadecimal number is not a number.
        digits = s.substr(2);
        negative = false;
        if (s[0] == '+' || s[0] == '-') {
            out = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
    } else {
        for (char c : body) {
            if (c < '0' || c > '7') return false;
        }
        radix = 8;
        digits = body;
    }
    bool digitNegative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        digitNegative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    uint32_t n = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else d = 99;
        if (d >= radix) {
            out = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        n = n * uint32_t(radix) + uint32_t(d);
    }
    if (negative != digitNegative) n = 0u - n;
    out = double(int32_t(n));
    return true;
}

}  // namespace

std::string NumberToString(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    if (n >= -2147483648.0 && n <= 2147483647.0 && n == std::trunc(n)) {
        return std::to_string(int32_t(n));
    }
    std::string out;
    const bool negative = n < 0;
    if (negative) n = -n;

    // The decimal exponent, from the binary one, corrected so that the mantissa is in [1, 10).
    int binaryExp = std::ilogb(n);
    int exp = int(std::lround(double(binaryExp) * 0.301029995663981));
    double mantissa = ScaleByPowerOfTen(n, -exp);
    if (int(mantissa) == 0) {
        --exp;
        mantissa = ScaleByPowerOfTen(n, -exp);
    }
    if (int(mantissa) >= 10) {
        ++exp;
        mantissa = ScaleByPowerOfTen(n, -exp);
    }
    auto nextDigit = [&mantissa]() {
        int d = int(mantissa);
        if (d < 0) d = 0;
        if (d > 9) d = 9;
        mantissa = (mantissa - d) * 10;
        return char('0' + d);
    };

    // Fifteen significant digits, the sixteenth rounds (ties away from zero). A leading '0'
    // leaves room for a carry out of the first digit.
    constexpr int kDigits = 15;
    std::string digits = "0";
    int pointAfter = 0;  // digits (after the carry slot) before the decimal point
    bool exponential = false;
    if (exp >= kDigits || exp < -5) {
        exponential = true;
        pointAfter = 1;
        for (int i = 0; i < kDigits; ++i) digits += nextDigit();
    } else if (exp >= 0) {
        pointAfter = exp + 1;
        for (int i = 0; i < kDigits; ++i) digits += nextDigit();
    } else {
        pointAfter = 0;
        digits.append(size_t(-exp - 1), '0');
        for (int i = 0; i < kDigits; ++i) digits += nextDigit();
    }
    if (nextDigit() >= '5') {
        for (size_t i = digits.size(); i-- > 0;) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
    }
    // Integer and fraction parts; the carry slot joins the integer part.
    std::string intPart = digits.substr(0, size_t(pointAfter) + 1);
    std::string fracPart = digits.substr(size_t(pointAfter) + 1);
    if (exponential && intPart[0] != '0') {
        // 9.99...e+N rounded up to 10: one digit before the point again.
        fracPart = intPart.substr(1) + fracPart;
        intPart.resize(1);
        ++exp;
    }
    while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    if (negative) out += '-';
    out += intPart;
    if (!fracPart.empty()) {
        out += '.';
        out += fracPart;
    }
    if (exponential) {
        out += 'e';
        out += exp < 0 ? '-' : '+';
        out += std::to_string(exp < 0 ? -exp : exp);
    }
    return out;
}

namespace {
constexpr uint64_t kNaNConstantBits = 0x7FF8'0000'0000'0A5EULL;
}  // namespace

double NaNConstant() { return std::bit_cast<double>(kNaNConstantBits); }

bool SameNaN(double a, double b) {
    return std::isnan(a) && std::isnan(b) && std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

double StringToNumber(std::string_view text, int swfVersion) {
    if (swfVersion >= 6) {
        double radixValue = 0;
        if (ParseRadixInteger(text, radixValue)) return radixValue;
    }
    const bool strict = swfVersion >= 5;
    if (text.empty()) return strict ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    const double result = ParseDecimal(text, strict);
    if (!strict && std::isnan(result)) return 0;
    return result;
}

}  // namespace flash::avm1
