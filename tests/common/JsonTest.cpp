// The shared JSON reader and string quoting: what is read, what is refused, and that quoted text
// reads back as itself.
#include <gtest/gtest.h>

#include <string>

#include "common/json/Json.h"

namespace {

TEST(Json, ReadsNestedValuesAndDecodesEscapes) {
    json::Value value;
    std::string error;
    ASSERT_TRUE(
        json::Parse(" {\"a\": [1, -2.5e1, true, false, null], \"s\": "
                    "\"q\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\"} ",
                    value, &error))
        << error;
    ASSERT_EQ(value.type, json::Value::Type::Object);
    const json::Value* a = value.Member("a");
    ASSERT_TRUE(a && a->type == json::Value::Type::Array && a->items.size() == 5);
    // The exponent is applied, so -2.5e1 is read as -25.
    EXPECT_EQ(a->items[1].number, -25);
    EXPECT_TRUE(a->items[2].boolean);
    EXPECT_EQ(a->items[4].type, json::Value::Type::Null);
    EXPECT_EQ(value.Member("s")->string, "q\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    // Member returns nullptr for a name the object does not have.
    EXPECT_EQ(value.Member("missing"), nullptr);
}

TEST(Json, RefusesWhatIsNotOneValueAndNestingPastTheLimit) {
    for (const char* text :
         {"", "{", "[1,]", "{\"a\" 1}", "\"open", "tru", "1 2", "\"\\x\"", "\"\\ud83d\\u0041\"",
          "nan", "0x10", "Infinity", "01", "1.", ".5", "1e", "+1", "1e999"}) {
        json::Value value;
        std::string error;
        // Each text must be refused with a non-empty error. The list covers empty input, unclosed
        // or trailing-comma containers, a missing colon, two values, an unknown escape, a high
        // surrogate followed by a non-surrogate, and number forms outside JSON's grammar, such as
        // leading zeros, hex, a bare dot, a leading plus and 1e999, which no double can hold.
        EXPECT_FALSE(json::Parse(text, value, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    const auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']');
    };
    json::Value value;
    // With a limit of 9, ten nested arrays are read and eleven are refused, so the outermost level
    // is not counted. The default limit works the same way and allows kDefaultMaxDepth + 1 levels.
    EXPECT_TRUE(json::Parse(nested(10), value, nullptr, 9));
    EXPECT_FALSE(json::Parse(nested(11), value, nullptr, 9));
    EXPECT_TRUE(json::Parse(nested(json::kDefaultMaxDepth + 1), value, nullptr));
    EXPECT_FALSE(json::Parse(nested(json::kDefaultMaxDepth + 2), value, nullptr));
}

TEST(Json, QuotedTextReadsBackAsItself) {
    // The explicit length 11 keeps the embedded NUL in the string. Quote must escape it, along
    // with quotes, backslashes and control bytes, so that Parse returns exactly these bytes.
    const std::string texts[] = {"",
                                 "plain",
                                 "quote \" and \\ backslash",
                                 "lines\r\n\ttab",
                                 std::string("nul \0 and \x1f", 11),
                                 "caf\xC3\xA9 <b>&amp;</b>"};
    for (const std::string& text : texts) {
        const std::string quoted = json::Quote(text);
        json::Value value;
        ASSERT_TRUE(json::Parse(quoted, value, nullptr)) << quoted;
        EXPECT_EQ(value.string, text) << quoted;
    }
}

}  // namespace
