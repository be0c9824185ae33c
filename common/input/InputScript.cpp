#include "common/input/InputScript.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>

#include "common/text/Utf.h"

namespace input {

namespace {

// Just enough JSON for input scripts: nested arrays and objects, strings with escapes, numbers,
// true/false/null. Nesting is limited so that hostile files cannot exhaust the stack.
struct JsonValue {
    enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    const JsonValue* Member(const std::string& name) const {
        const auto it = members.find(name);
        return it == members.end() ? nullptr : &it->second;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool Read(JsonValue& value, std::string* error) {
        if (!Value(value, 0)) {
            if (error) *error = "not valid JSON at byte " + std::to_string(pos_);
            return false;
        }
        Space();
        if (pos_ != text_.size()) {
            if (error) *error = "unexpected text after the JSON value at byte " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    static constexpr int kMaxDepth = 64;

    void Space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }
    bool Take(char c) {
        Space();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    bool Hex4(uint32_t& out) {
        if (pos_ + 4 > text_.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= uint32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    }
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
                case '"': text::AppendUtf8(out, U'"'); break;
                case '\\': text::AppendUtf8(out, U'\\'); break;
                case '/': text::AppendUtf8(out, U'/'); break;
                case 'b': text::AppendUtf8(out, U'\b'); break;
                case 'f': text::AppendUtf8(out, U'\f'); break;
                case 'n': text::AppendUtf8(out, U'\n'); break;
                case 'r': text::AppendUtf8(out, U'\r'); break;
                case 't': text::AppendUtf8(out, U'\t'); break;
                case 'u': {
                    uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    if (unit >= 0xD800 && unit < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        uint32_t low = 0;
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
    bool Value(JsonValue& value, int depth) {
        if (depth > kMaxDepth) return false;
        Space();
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        if (c == '[') {
            ++pos_;
            value.type = JsonValue::Type::Array;
            if (Take(']')) return true;
            do {
                value.items.emplace_back();
                if (!Value(value.items.back(), depth + 1)) return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '{') {
            ++pos_;
            value.type = JsonValue::Type::Object;
            if (Take('}')) return true;
            do {
                std::string name;
                if (!String(name) || !Take(':')) return false;
                JsonValue member;
                if (!Value(member, depth + 1)) return false;
                value.members[name] = std::move(member);
            } while (Take(','));
            return Take('}');
        }
        if (c == '"') {
            value.type = JsonValue::Type::String;
            return String(value.string);
        }
        if (Word("true") || Word("false")) {
            value.type = JsonValue::Type::Bool;
            value.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
            return true;
        }
        if (Word("null")) return true;
        const std::string number(text_.substr(pos_, std::min<size_t>(64, text_.size() - pos_)));
        char* end = nullptr;
        const double parsed = std::strtod(number.c_str(), &end);
        if (end == number.c_str()) return false;
        pos_ += size_t(end - number.c_str());
        value.type = JsonValue::Type::Number;
        value.number = parsed;
        return std::isfinite(parsed);
    }

    std::string_view text_;
    size_t pos_ = 0;
};

uint32_t FirstCharacter(const std::string& utf8) {
    const std::u32string chars = text::DecodeUtf8(utf8);
    return chars.empty() ? 0 : uint32_t(chars[0]);
}

}  // namespace

bool ReadInputScript(const std::string& path, std::vector<Event>* events, std::string* error) {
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
    stageWidth = std::max(1.0, stageWidth);
    stageHeight = std::max(1.0, stageHeight);
    const double scale = std::min(width / stageWidth, height / stageHeight);
    x = (width - stageWidth * scale) / 2 + x * scale;
    y = (height - stageHeight * scale) / 2 + y * scale;
}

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
    if (c >= 'a' && c <= 'z') return int(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return int(c);
    switch (c) {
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

bool ParseInputScript(std::string_view json, std::vector<Event>& events, std::string* error) {
    JsonValue root;
    if (!JsonReader(json).Read(root, error)) return false;
    if (root.type != JsonValue::Type::Array) {
        if (error) *error = "the input script is not a JSON array of events";
        return false;
    }
    events.clear();
    for (size_t i = 0; i < root.items.size(); ++i) {
        const JsonValue& item = root.items[i];
        auto fail = [&](const std::string& why) {
            if (error) *error = "event " + std::to_string(i + 1) + ": " + why;
            return false;
        };
        const JsonValue* type = item.Member("type");
        if (item.type != JsonValue::Type::Object || !type || type->type != JsonValue::Type::String) {
            return fail("not an object with a \"type\"");
        }
        Event event;
        const std::string& name = type->string;
        auto position = [&]() {
            const JsonValue* pos = item.Member("pos");
            if (!pos || pos->type != JsonValue::Type::Array || pos->items.size() != 2 ||
                pos->items[0].type != JsonValue::Type::Number ||
                pos->items[1].type != JsonValue::Type::Number) {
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
            if (const JsonValue* btn = item.Member("btn"); btn && btn->type == JsonValue::Type::String) {
                event.button = btn->string == "Right" ? 1 : btn->string == "Middle" ? 2 : 0;
            }
        } else if (name == "MouseWheel") {
            event.kind = Event::Kind::MouseWheel;
            const JsonValue* delta = item.Member("delta");
            if (delta && delta->type == JsonValue::Type::Object) {
                delta = delta->Member("Lines") ? delta->Member("Lines") : delta->Member("Pixels");
            }
            if (!delta || delta->type != JsonValue::Type::Number) return fail("\"delta\" is missing");
            event.delta = int(std::clamp(delta->number, -1000.0, 1000.0));
        } else if (name == "KeyDown" || name == "KeyUp") {
            event.kind = name == "KeyDown" ? Event::Kind::KeyDown : Event::Kind::KeyUp;
            const JsonValue* key = item.Member("key");
            if (key && key->type == JsonValue::Type::String) {
                event.keyCode = KeyCodeOfName(key->string);
                if (!event.keyCode) return fail("unknown key \"" + key->string + "\"");
            } else if (const JsonValue* c = key ? key->Member("Char") : nullptr;
                       c && c->type == JsonValue::Type::String) {
                event.character = FirstCharacter(c->string);
                event.keyCode = KeyCodeOfCharacter(event.character);
            } else {
                return fail("\"key\" must be a key name or {\"Char\": \"c\"}");
            }
        } else if (name == "TextInput") {
            event.kind = Event::Kind::TextInput;
            const JsonValue* c = item.Member("codepoint");
            if (!c || c->type != JsonValue::Type::String) return fail("\"codepoint\" is missing");
            event.character = FirstCharacter(c->string);
        } else if (name == "TextControl" || name == "SetClipboardText") {
            const bool control = name == "TextControl";
            event.kind = control ? Event::Kind::TextControl : Event::Kind::SetClipboardText;
            const JsonValue* value = item.Member(control ? "code" : "text");
            if (!value || value->type != JsonValue::Type::String) {
                return fail(control ? "\"code\" is missing" : "\"text\" is missing");
            }
            event.text = value->string;
        }
        events.push_back(event);
    }
    return true;
}

}  // namespace input
