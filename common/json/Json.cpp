/*
 * Parses JSON by recursive descent over a string_view and quotes strings for output. Reader keeps
 * one byte cursor, pos_, that every helper advances. ParseValue dispatches on the first non-blank
 * byte to arrays, objects, strings, literals or numbers, and recurses with a depth count bounded
 * by maxDepth_. Read parses one value and then allows only white space after it, reporting the
 * cursor position in any error. Parse builds a new Reader per call, so no state survives between
 * calls.
 */
#include "common/json/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/text/Utf.h"

namespace json {

// Looks the name up in the members map; for a value that is not an object the map is empty and the
// result is null.
const Value* Value::Member(const std::string& name) const {
    const auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

namespace {

class Reader {
public:
    Reader(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

    bool Read(Value& value, std::string* error) {
        if (!ParseValue(value, 0)) {
            // pos_ is where parsing gave up, so the byte number points at or just past the
            // offending input.
            if (error) *error = "not valid JSON at byte " + std::to_string(pos_);
            return false;
        }
        Space();
        if (pos_ != text_.size()) {
            if (error)
                *error = "unexpected text after the JSON value at byte " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    void Space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }
    // Skips white space before matching, which lets separators and closing brackets have blanks
    // around them. On no match the cursor stays past the skipped blanks.
    bool Take(char c) {
        Space();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Matches without skipping white space. substr stops at the end of the text, so a truncated
    // literal such as "tru" compares unequal and fails.
    bool Word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // Reads exactly four hex digits, most significant first, so "00e9" gives 0xE9. It fails when
    // fewer than four bytes are left or a digit is not hex.
    bool Hex4(uint32_t& out) {
        if (pos_ + 4 > text_.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Appends to out rather than replacing it. It returns false for a missing closing quote or an
    // unknown escape; a raw byte, control bytes included, is copied as it is.
    bool String(std::string& out) {
        if (!Take('"')) return false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                // Raw bytes are kept as they are (UTF-8 passes through).
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    text::AppendUtf8(out, U'"');
                    break;
                case '\\':
                    text::AppendUtf8(out, U'\\');
                    break;
                case '/':
                    text::AppendUtf8(out, U'/');
                    break;
                case 'b':
                    text::AppendUtf8(out, U'\b');
                    break;
                case 'f':
                    text::AppendUtf8(out, U'\f');
                    break;
                case 'n':
                    text::AppendUtf8(out, U'\n');
                    break;
                case 'r':
                    text::AppendUtf8(out, U'\r');
                    break;
                case 't':
                    text::AppendUtf8(out, U'\t');
                    break;
                case 'u': {
                    uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    if (unit >= 0xD800 && unit < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        uint32_t low = 0;
                        // When the second escape is not a low surrogate, the whole string is
                        // rejected.
                        if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    text::AppendUtf8(out, char32_t(unit));
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool ParseValue(Value& value, int depth) {
        // The root is parsed at depth 0 and each array or object level adds one. With the default
        // 64, a value nested 64 levels below the root is still accepted and one level more fails.
        if (depth > maxDepth_) return false;
        Space();
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        if (c == '[') {
            ++pos_;
            value.type = Value::Type::Array;
            if (Take(']')) return true;
            do {
                value.items.emplace_back();
                if (!ParseValue(value.items.back(), depth + 1)) return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '{') {
            ++pos_;
            value.type = Value::Type::Object;
            if (Take('}')) return true;
            do {
                std::string name;
                if (!String(name) || !Take(':')) return false;
                Value member;
                if (!ParseValue(member, depth + 1)) return false;
                // A repeated member name keeps the last value given for it.
                value.members[name] = std::move(member);
            } while (Take(','));
            return Take('}');
        }
        if (c == '"') {
            value.type = Value::Type::String;
            return String(value.string);
        }
        if (Word("true") || Word("false")) {
            value.type = Value::Type::Bool;
            // Word has already moved past the literal, so its last two bytes tell the two apart:
            // only "true" ends in "ue".
            value.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
            return true;
        }
        // null leaves value.type as it was; every array item and member value the parser creates
        // starts as Null.
        if (Word("null")) return true;
        // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, read by strtod once checked.
        const size_t start = pos_;
        auto digits = [this] {
            const size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        const bool leadingZero = pos_ < text_.size() && text_[pos_] == '0';
        const size_t whole = digits();
        // Rejects a missing integer part and a leading zero followed by more digits: "0" and
        // "-0.5" pass, while "01" and "-" fail.
        if (whole == 0 || (leadingZero && whole > 1)) return false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) return false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) return false;
        }
        const std::string number(text_.substr(start, pos_ - start));
        // The grammar check above means strtod consumes the whole substring, so its end pointer is
        // not needed.
        const double parsed = std::strtod(number.c_str(), nullptr);
        value.type = Value::Type::Number;
        value.number = parsed;
        // A number too large for a double, such as 1e400, becomes infinity and is rejected, though
        // its type and value have already been stored.
        return std::isfinite(parsed);
    }

    std::string_view text_;
    int maxDepth_;
    size_t pos_ = 0;
};

}  // namespace

bool Parse(std::string_view text, Value& value, std::string* error, int maxDepth) {
    return Reader(text, maxDepth).Read(value, error);
}

std::string Quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace json
