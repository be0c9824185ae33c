/*
 * Turns a JSON input script into a vector of Event records and supplies the helpers that replay
 * needs. ReadInputScript loads the whole file and hands its text to ParseInputScript. The parser
 * walks the top-level array and fills one Event per entry, resolving key names and characters to
 * virtual-key codes through KeyCodeOfName and KeyCodeOfCharacter. StageToClient is separate from
 * parsing: event positions stay in stage pixels and are mapped into a window's client area only at
 * replay time.
 */
#include "common/input/InputScript.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>

#include "common/json/Json.h"
#include "common/text/Utf.h"

namespace input {

namespace {

// The first code point of the text, or 0 for an empty string; later characters are dropped, so
// "ab" gives 'a'.
uint32_t FirstCharacter(const std::string& utf8) {
    const std::u32string chars = text::DecodeUtf8(utf8);
    return chars.empty() ? 0 : uint32_t(chars[0]);
}

}  // namespace

bool ReadInputScript(const std::string& path, std::vector<Event>* events, std::string* error) {
    // 16 << 20 is 16 MiB. Opening with ate puts the read position at the end, so tellg reports the
    // file size before anything is read.
    constexpr std::streamoff kMaxBytes = 16 << 20;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) *error = "cannot read the input script " + path;
        return false;
    }
    if (in.tellg() > kMaxBytes) {
        if (error) *error = path + " is too large for an input script";
        return false;
    }
    // Rewinds from the end, where ate left the stream, so that the whole file is read into json.
    in.seekg(0);
    const std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string why;
    if (!ParseInputScript(json, *events, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

void StageToClient(double stageWidth, double stageHeight, double width, double height, double& x,
                   double& y) {
    // A stage dimension below 1 is raised to 1 so that the scale never divides by zero.
    stageWidth = std::max(1.0, stageWidth);
    stageHeight = std::max(1.0, stageHeight);
    // The smaller ratio fits the whole stage, and the space left on the other axis is split evenly
    // into two margins. For a 550x400 stage in a 1100x1000 area the scale is min(2, 2.5) = 2 and
    // the vertical margin is (1000 - 800) / 2 = 100, so stage point (10, 10) lands at (20, 120).
    const double scale = std::min(width / stageWidth, height / stageHeight);
    x = (width - stageWidth * scale) / 2 + x * scale;
    y = (height - stageHeight * scale) / 2 + y * scale;
}

// Several names share a code: the left and right variants of Shift, Control and Alt give the
// generic key, and the Arrow names alias the plain directions. Lookup is case-sensitive, so
// "enter" gives 0.
int KeyCodeOfName(std::string_view name) {
    static const std::map<std::string_view, int> kNames = {
        {"Backspace", 8},   {"Tab", 9},          {"Enter", 13},       {"Return", 13},
        {"Shift", 16},      {"LeftShift", 16},   {"RightShift", 16},  {"Control", 17},
        {"LeftControl", 17}, {"RightControl", 17}, {"Alt", 18},       {"LeftAlt", 18},
        {"RightAlt", 18},   {"Pause", 19},       {"CapsLock", 20},    {"Escape", 27},
        {"Space", 32},      {"PageUp", 33},      {"PageDown", 34},    {"End", 35},
        {"Home", 36},       {"Left", 37},        {"ArrowLeft", 37},   {"Up", 38},
        {"ArrowUp", 38},    {"Right", 39},       {"ArrowRight", 39},  {"Down", 40},
        {"ArrowDown", 40},  {"Insert", 45},      {"Delete", 46},      {"F1", 112},
        {"F2", 113},        {"F3", 114},         {"F4", 115},         {"F5", 116},
        {"F6", 117},        {"F7", 118},         {"F8", 119},         {"F9", 120},
        {"F10", 121},       {"F11", 122},        {"F12", 123},
    };
    const auto it = kNames.find(name);
    return it == kNames.end() ? 0 : it->second;
}

int KeyCodeOfCharacter(uint32_t c) {
    // Letters map to their uppercase code, so 'a' and 'A' both give 65; digits and space are their
    // own code.
    if (c >= 'a' && c <= 'z') return int(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return int(c);
    switch (c) {
        // A shifted symbol shares the code of its unshifted partner on the same key: ':' and ';'
        // both give 186, and '!' gives the code of '1'.
        case ';': case ':': return 186;
        case '=': case '+': return 187;
        case ',': case '<': return 188;
        case '-': case '_': return 189;
        case '.': case '>': return 190;
        case '/': case '?': return 191;
        case '`': case '~': return 192;
        case '[': case '{': return 219;
        case '\\': case '|': return 220;
        case ']': case '}': return 221;
        case '\'': case '"': return 222;
        case '!': return '1';
        case '@': return '2';
        case '#': return '3';
        case '$': return '4';
        case '%': return '5';
        case '^': return '6';
        case '&': return '7';
        case '*': return '8';
        case '(': return '9';
        case ')': return '0';
        case '\n': case '\r': return 13;
        case '\t': return 9;
        default: return 0;
    }
}

// Events are cleared only after the root is known to be an array, so text that is not JSON, or not
// an array, leaves the caller's vector untouched.
bool ParseInputScript(std::string_view json, std::vector<Event>& events, std::string* error) {
    json::Value root;
    if (!json::Parse(json, root, error)) return false;
    if (root.type != json::Value::Type::Array) {
        if (error) *error = "the input script is not a JSON array of events";
        return false;
    }
    events.clear();
    for (size_t i = 0; i < root.items.size(); ++i) {
        const json::Value& item = root.items[i];
        // Reports the entry by its 1-based number, so a bad third entry fails as "event 3: ...".
        auto fail = [&](const std::string& why) {
            if (error) *error = "event " + std::to_string(i + 1) + ": " + why;
            return false;
        };
        // Member finds nothing on a value that is not an object, because its members map is empty,
        // so a non-object entry also fails the type test.
        const json::Value* type = item.Member("type");
        if (item.type != json::Value::Type::Object || !type || type->type != json::Value::Type::String) {
            return fail("not an object with a \"type\"");
        }
        Event event;
        const std::string& name = type->string;
        // Fills x and y from a "pos" array of exactly two numbers and accepts only magnitudes
        // below 1e6 on both axes. A false return becomes the event's error in the caller.
        auto position = [&]() {
            const json::Value* pos = item.Member("pos");
            if (!pos || pos->type != json::Value::Type::Array || pos->items.size() != 2 ||
                pos->items[0].type != json::Value::Type::Number ||
                pos->items[1].type != json::Value::Type::Number) {
                return false;
            }
            event.x = pos->items[0].number;
            event.y = pos->items[1].number;
            return std::abs(event.x) < 1e6 && std::abs(event.y) < 1e6;
        };
        if (name == "Wait") {
            event.kind = Event::Kind::Wait;
        } else if (name == "MouseMove" || name == "MouseDown" || name == "MouseUp") {
            event.kind = name == "MouseMove"   ? Event::Kind::MouseMove
                         : name == "MouseDown" ? Event::Kind::MouseDown
                                               : Event::Kind::MouseUp;
            if (!position()) return fail("\"pos\" must be [x, y] in stage pixels");
            // A missing or non-string "btn" keeps the default 0 (left), and so does any string
            // other than "Right" or "Middle".
            if (const json::Value* btn = item.Member("btn"); btn && btn->type == json::Value::Type::String) {
                event.button = btn->string == "Right" ? 1 : btn->string == "Middle" ? 2 : 0;
            }
        } else if (name == "MouseWheel") {
            event.kind = Event::Kind::MouseWheel;
            const json::Value* delta = item.Member("delta");
            if (delta && delta->type == json::Value::Type::Object) {
                // An object delta may carry "Lines" or "Pixels". Lines wins when both are present,
                // and either value lands in the same field.
                delta = delta->Member("Lines") ? delta->Member("Lines") : delta->Member("Pixels");
            }
            if (!delta || delta->type != json::Value::Type::Number) return fail("\"delta\" is missing");
            // Clamped before the conversion so that a huge value cannot overflow int; the
            // conversion truncates toward zero, so 2.7 gives 2 and -2.7 gives -2.
            event.delta = int(std::clamp(delta->number, -1000.0, 1000.0));
        } else if (name == "KeyDown" || name == "KeyUp") {
            event.kind = name == "KeyDown" ? Event::Kind::KeyDown : Event::Kind::KeyUp;
            const json::Value* key = item.Member("key");
            if (key && key->type == json::Value::Type::String) {
                // KeyCodeOfName returns 0 for a name it does not know, and here that 0 is treated
                // as an error.
                event.keyCode = KeyCodeOfName(key->string);
                if (!event.keyCode) return fail("unknown key \"" + key->string + "\"");
            } else if (const json::Value* c = key ? key->Member("Char") : nullptr;
                       c && c->type == json::Value::Type::String) {
                event.character = FirstCharacter(c->string);
                // Unlike an unknown key name, a character with no mapped key is accepted: keyCode
                // stays 0 while character still holds the code point.
                event.keyCode = KeyCodeOfCharacter(event.character);
            } else {
                return fail("\"key\" must be a key name or {\"Char\": \"c\"}");
            }
        } else if (name == "TextInput") {
            event.kind = Event::Kind::TextInput;
            const json::Value* c = item.Member("codepoint");
            if (!c || c->type != json::Value::Type::String) return fail("\"codepoint\" is missing");
            event.character = FirstCharacter(c->string);
        } else if (name == "TextControl" || name == "SetClipboardText") {
            const bool control = name == "TextControl";
            event.kind = control ? Event::Kind::TextControl : Event::Kind::SetClipboardText;
            const json::Value* value = item.Member(control ? "code" : "text");
            if (!value || value->type != json::Value::Type::String) {
                return fail(control ? "\"code\" is missing" : "\"text\" is missing");
            }
            event.text = value->string;
        }
        // An entry whose type matches none of the branches above is still appended, with kind
        // Other and default fields.
        events.push_back(event);
    }
    return true;
}

}  // namespace input
