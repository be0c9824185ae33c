// Scripted input: a list of mouse and keyboard events read from JSON, for replaying into a
// player (swfplay --input, reelwright-cli --input). One event per entry of a top-level array:
//
//   {"type": "Wait"}                                  ends the events of the current frame
//   {"type": "MouseMove", "pos": [x, y]}              stage pixels
//   {"type": "MouseDown", "pos": [x, y], "btn": "Left"}   ("Left", "Right" or "Middle")
//   {"type": "MouseUp",   "pos": [x, y], "btn": "Left"}
//   {"type": "MouseWheel", "delta": 3}                lines (positive: away from the user)
//   {"type": "KeyDown", "key": "Enter"}               a key name (KeyCodeOfName) or
//   {"type": "KeyUp",   "key": {"Char": "a"}}         the key of a character
//   {"type": "TextInput", "codepoint": "a"}           a typed character
//   {"type": "TextControl", "code": "Paste"}          an edit command for the focused text
//                                                     field (MoveLeft, SelectAll, Copy ...)
//   {"type": "SetClipboardText", "text": "abc"}       the player's clipboard text
//
// Other types are read and skipped. Replaying: after frame k (1-based) the events up to the
// k-th Wait are sent; the rest wait for later frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace input {

struct Event {
    enum class Kind : uint8_t { Wait, MouseMove, MouseDown, MouseUp, MouseWheel, KeyDown, KeyUp,
                                TextInput, TextControl, SetClipboardText, Other };
    Kind kind = Kind::Other;
    double x = 0;  // stage pixels
    double y = 0;
    int button = 0;       // 0 left, 1 right, 2 middle
    int keyCode = 0;      // Windows virtual-key code (Flash's key code)
    uint32_t character = 0;
    int delta = 0;        // wheel lines
    std::string text;     // TextControl: the command's name; SetClipboardText: the text (UTF-8)
};

// Parses the JSON text; false with a reason (and the entry it failed on) when it is not an array
// of events.
bool ParseInputScript(std::string_view json, std::vector<Event>& events, std::string* error);

// Reads and parses a script file (at most 16 MiB); false with the reason.
bool ReadInputScript(const std::string& path, std::vector<Event>* events, std::string* error);

// Maps a point in stage pixels into a client area of width x height that shows the stage fitted
// with its aspect ratio kept and centred (Flash's showAll).
void StageToClient(double stageWidth, double stageHeight, double width, double height, double& x,
                   double& y);

// The virtual-key code of a key name ("Enter", "Tab", "Space", "LeftShift", "ArrowLeft" ...), or
// of the key typing a character; 0 when unknown.
int KeyCodeOfName(std::string_view name);
int KeyCodeOfCharacter(uint32_t character);

}  // namespace input
