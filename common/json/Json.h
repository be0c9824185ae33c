// A small JSON reader and the quoting of JSON strings, for the files and texts the programs
// exchange (input scripts, page snapshots). The reader keeps whole documents in memory and limits
// nesting, so that hostile input cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace json {

struct Value {
    enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;  // UTF-8; \u escapes decoded, other bytes kept as they are
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // The member of an object, or null.
    const Value* Member(const std::string& name) const;
};

inline constexpr int kDefaultMaxDepth = 64;

// Parses one JSON value filling the whole text (white space around it allowed). Arrays and
// objects may nest maxDepth deep. False with the reason (and the byte it failed at).
bool Parse(std::string_view text, Value& value, std::string* error,
           int maxDepth = kDefaultMaxDepth);

// The text as a JSON string literal, quotes included. Control characters, the quote and the
// backslash are escaped; other bytes pass unchanged.
std::string Quote(std::string_view text);

}  // namespace json
