// Typing into the focused input text field: characters go in at the selection as restrict and
// maxChars allow, Enter starts a new paragraph in a multiline field, and the editing keys and
// commands move the caret, extend the selection, delete, and use the player's clipboard. A
// change updates the bound variable and calls the field's onChanged(field) at once.
//
// restrict: characters, ranges "a-z" (a dash with no character before it, or right after a
// range, starts the range at U+0000; a trailing dash is ignored), "\" escaping the next
// character, and "^" switching between allowing and refusing what follows. A string starting
// with "^" allows what no entry names; otherwise that is refused. Where entries overlap the last
// one decides. A refused ASCII letter goes in as its other case when that is allowed.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text/Utf.h"
#include "flash/avm1/Focus.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/Object.h"
#include "flash/avm1/Stage.h"
#include "flash/avm1/TextField.h"
#include "flash/display/DisplayText.h"
#include "flash/display/MoviePlayer.h"

namespace flash::avm1 {
namespace {

using display::EditText;
using display::EditTextObject;
using display::TextCommand;

struct RestrictRule {
    char32_t low;
    char32_t high;
    bool allow;
};

bool Allowed(const std::vector<RestrictRule>& rules, bool byDefault, uint32_t c) {
    bool verdict = byDefault;
    for (const RestrictRule& rule : rules) {
        if (c >= rule.low && c <= rule.high) verdict = rule.allow;
    }
    return verdict;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

void AppendUnits(std::u16string& out, uint32_t c) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else if (c < 0x10000) {
        out += char16_t(c);
    }
}

// The index one character before / after `at`, not splitting surrogate pairs.
size_t Before(const std::u16string& text, size_t at) {
    if (at == 0) return 0;
    --at;
    if (at > 0 && IsLowSurrogate(text[at]) && IsHighSurrogate(text[at - 1])) --at;
    return at;
}
size_t After(const std::u16string& text, size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    if (at < text.size() && IsLowSurrogate(text[at]) && IsHighSurrogate(text[at - 1])) ++at;
    return at;
}

// The start and end of the paragraph (lines end with CR) holding `at`.
size_t ParagraphStart(const std::u16string& text, size_t at) {
    while (at > 0 && text[at - 1] != u'\r') --at;
    return at;
}
size_t ParagraphEnd(const std::u16string& text, size_t at) {
    while (at < text.size() && text[at] != u'\r') ++at;
    return at;
}

// The focused text field, whatever its kind; null when the focus is elsewhere.
EditTextObject* FocusedField(Machine& m) {
    return dynamic_cast<EditTextObject*>(FocusedObject(m));
}

std::u16string Filtered(const EditText& edit, std::u16string_view units) {
    std::u32string restrict;
    if (edit.Restrict()) restrict = text::DecodeUtf8(*edit.Restrict());
    std::u16string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (c == u'\r' || c == u'\n') {
            if (edit.Multiline()) out += u'\r';
            if (c == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
            continue;
        }
        if (c < 32) continue;
        if (!restrict.empty()) c = RestrictedCharacter(restrict, c);
        if (c) AppendUnits(out, c);
    }
    return out;
}

// The field's text changed by the user: redraw, the bound variable, onChanged.
void Edited(Machine& m, EditTextObject& field) {
    field.FieldChanged();
    m.GetStage().focusSelection = true;
    FieldTextEdited(m, field);
    if (Object* script = m.GetStage().ObjectOf(field)) {
        const Value self(script);
        const Value args[] = {self};
        m.CallMethod(self, "onChanged", args);
    }
}

// Puts `units` in place of the selection, as much as maxChars leaves room for. False when
// nothing changed.
bool Insert(Machine& m, EditTextObject& field, std::u16string units) {
    EditText& edit = field.Field();
    const size_t begin = edit.SelectionBegin(), end = edit.SelectionEnd();
    if (const int maxChars = edit.MaxChars(); maxChars > 0) {
        const size_t kept = edit.Units().size() - (end - begin);
        const size_t room = kept >= size_t(maxChars) ? 0 : size_t(maxChars) - kept;
        if (units.size() > room) {
            units.resize(room);
            if (!units.empty() && IsHighSurrogate(units.back())) units.pop_back();
        }
    }
    if (units.empty()) return false;
    edit.ReplaceSelection(units);
    m.GetStage().caretAtBegin = false;
    Edited(m, field);
    return true;
}

bool Delete(Machine& m, EditTextObject& field, size_t begin, size_t end) {
    if (begin >= end) return false;
    EditText& edit = field.Field();
    edit.ReplaceText(begin, end, u"");
    edit.SetSelection(begin, begin);
    m.GetStage().caretAtBegin = false;
    Edited(m, field);
    return true;
}

// Moves the caret to `to`; with `extend` the selection's other end stays where it was.
void MoveCaret(Machine& m, EditText& edit, size_t to, bool extend) {
    Stage& stage = m.GetStage();
    to = std::min(to, edit.Units().size());
    if (extend) {
        const size_t anchor = stage.caretAtBegin ? edit.SelectionEnd() : edit.SelectionBegin();
        edit.SetSelection(std::min(anchor, to), std::max(anchor, to));
        stage.caretAtBegin = to < anchor;
    } else {
        edit.SetSelection(to, to);
        stage.caretAtBegin = false;
    }
    stage.focusSelection = true;
}

// The caret one paragraph up or down, keeping its column where the paragraph is long enough.
size_t VerticalTarget(const std::u16string& text, size_t caret, bool down) {
    const size_t start = ParagraphStart(text, caret);
    const size_t column = caret - start;
    if (down) {
        const size_t end = ParagraphEnd(text, caret);
        if (end >= text.size()) return text.size();
        const size_t next = end + 1;
        return std::min(next + column, ParagraphEnd(text, next));
    }
    if (start == 0) return 0;
    const size_t previous = ParagraphStart(text, start - 1);
    return std::min(previous + column, start - 1);
}

}  // namespace

uint32_t RestrictedCharacter(std::u32string_view restrict, uint32_t character) {
    std::vector<RestrictRule> rules;
    bool allow = true;
    bool byDefault = false;
    bool dash = false;
    std::optional<char32_t> last;
    for (size_t i = 0; i < restrict.size(); ++i) {
        char32_t c = restrict[i];
        bool escaped = false;
        if (c == U'\\') {
            if (i + 1 >= restrict.size()) break;
            c = restrict[++i];
            escaped = true;
        }
        if (!escaped && c == U'^') {
            if (i == 0) byDefault = true;
            allow = !allow;
            last.reset();
            dash = false;
            continue;
        }
        if (!escaped && c == U'-') {
            dash = true;
            continue;
        }
        if (dash) {
            rules.push_back({last.value_or(U'\0'), c, allow});
            last.reset();
            dash = false;
        } else {
            rules.push_back({c, c, allow});
            last = c;
        }
    }
    if (Allowed(rules, byDefault, character)) return character;
    uint32_t other = character;
    if (character >= 'a' && character <= 'z') other = character - 'a' + 'A';
    if (character >= 'A' && character <= 'Z') other = character - 'A' + 'a';
    if (other != character && Allowed(rules, byDefault, other)) return other;
    return 0;
}

display::EditTextObject* FocusedInputField(Machine& m) {
    EditTextObject* field = FocusedField(m);
    return field && field->Field().Editable() ? field : nullptr;
}

bool Machine::TypeCharacter(display::MoviePlayer& player, uint32_t character) {
    if (player_ != &player) return false;
    bool taken = false;
    try {
        EditTextObject* field = FocusedInputField(*this);
        if (!field) return false;
        taken = true;
        const std::shared_ptr<display::DisplayObject> keep = field->shared_from_this();
        std::u16string units;
        AppendUnits(units, character);
        Insert(*this, *field, Filtered(field->Field(), units));
    } catch (const ScriptThrow&) {
    } catch (const ScriptAbort& abort) {
        Log(abort.reason);
    }
    return taken;
}

bool Machine::EditFocusedText(display::MoviePlayer& player, TextCommand command,
                              std::u16string& clipboard) {
    if (player_ != &player) return false;
    bool taken = false;
    try {
        EditTextObject* field = FocusedField(*this);
        if (!field || !field->OnStage()) return false;
        EditText& edit = field->Field();
        const bool editable = edit.Editable();
        if (!editable && !edit.Selectable()) return false;
        taken = true;
        const std::shared_ptr<display::DisplayObject> keep = field->shared_from_this();
        const std::u16string& text = edit.Units();
        const size_t begin = edit.SelectionBegin(), end = edit.SelectionEnd();
        const size_t caret = GetStage().caretAtBegin ? begin : end;
        switch (command) {
            case TextCommand::Left:
                MoveCaret(*this, edit, begin != end ? begin : Before(text, caret), false);
                break;
            case TextCommand::Right:
                MoveCaret(*this, edit, begin != end ? end : After(text, caret), false);
                break;
            case TextCommand::SelectLeft:
                MoveCaret(*this, edit, Before(text, caret), true);
                break;
            case TextCommand::SelectRight:
                MoveCaret(*this, edit, After(text, caret), true);
                break;
            case TextCommand::Up:
            case TextCommand::SelectUp:
                MoveCaret(*this, edit, VerticalTarget(text, caret, false),
                          command == TextCommand::SelectUp);
                break;
            case TextCommand::Down:
            case TextCommand::SelectDown:
                MoveCaret(*this, edit, VerticalTarget(text, caret, true),
                          command == TextCommand::SelectDown);
                break;
            case TextCommand::Home:
            case TextCommand::SelectHome:
                MoveCaret(*this, edit, ParagraphStart(text, caret),
                          command == TextCommand::SelectHome);
                break;
            case TextCommand::End:
            case TextCommand::SelectEnd:
                MoveCaret(*this, edit, ParagraphEnd(text, caret),
                          command == TextCommand::SelectEnd);
                break;
            case TextCommand::SelectAll:
                edit.SetSelection(0, text.size());
                GetStage().caretAtBegin = false;
                GetStage().focusSelection = true;
                break;
            case TextCommand::Copy:
            case TextCommand::Cut:
                // A password field keeps its text to itself.
                if (begin == end || edit.Password()) break;
                clipboard = text.substr(begin, end - begin);
                if (command == TextCommand::Cut && editable) Delete(*this, *field, begin, end);
                break;
            case TextCommand::Paste:
                if (editable) Insert(*this, *field, Filtered(edit, clipboard));
                break;
            case TextCommand::Backspace:
                if (!editable) break;
                if (begin != end) {
                    Delete(*this, *field, begin, end);
                } else {
                    Delete(*this, *field, Before(text, begin), begin);
                }
                break;
            case TextCommand::Delete:
                if (!editable) break;
                if (begin != end) {
                    Delete(*this, *field, begin, end);
                } else {
                    Delete(*this, *field, begin, After(text, begin));
                }
                break;
            case TextCommand::Enter:
                if (editable && edit.Multiline()) Insert(*this, *field, u"\r");
                break;
        }
    } catch (const ScriptThrow&) {
    } catch (const ScriptAbort& abort) {
        Log(abort.reason);
    }
    return taken;
}

}  // namespace flash::avm1
