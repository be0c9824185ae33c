/*
 * Turns one recorded input::Event into one window message sent to a windowless control through
 * OnWindowMessage. Pointer coordinates first pass through the caller's toClient conversion and are
 * packed as two 16-bit words into lParam. Buttons, wheel, keys and characters map to the matching
 * WM_ messages. Editing codes from TextControl events go through TextCommandOf's table and are
 * sent as WM_FLASH_TEXTCOMMAND. The control's result is never read, and Wait and Other events send
 * nothing.
 */
#include "flash/control/InputScript.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "common/text/Utf.h"
#include "flash/control/Control.h"

namespace flash {
namespace {

// All bits set. TextCommandOf returns it for a code with no table entry, and SendInputEvent then
// sends no message.
constexpr uintptr_t kNoCommand = ~uintptr_t(0);

// The text command of an input script's TextControl code; kNoCommand for others. Word moves
// move by a character, line and document moves to the paragraph's ends.
uintptr_t TextCommandOf(const std::string& code) {
    // The map is built once, on the first call.
    static const std::map<std::string, uintptr_t, std::less<>> kCommands = {
        {"MoveLeft", TEXTCOMMAND_LEFT},
        {"MoveLeftWord", TEXTCOMMAND_LEFT},
        {"MoveLeftLine", TEXTCOMMAND_HOME},
        {"MoveLeftDocument", TEXTCOMMAND_HOME},
        {"MoveRight", TEXTCOMMAND_RIGHT},
        {"MoveRightWord", TEXTCOMMAND_RIGHT},
        {"MoveRightLine", TEXTCOMMAND_END},
        {"MoveRightDocument", TEXTCOMMAND_END},
        {"SelectLeft", TEXTCOMMAND_SELECTLEFT},
        {"SelectLeftWord", TEXTCOMMAND_SELECTLEFT},
        {"SelectLeftLine", TEXTCOMMAND_SELECTHOME},
        {"SelectLeftDocument", TEXTCOMMAND_SELECTHOME},
        {"SelectRight", TEXTCOMMAND_SELECTRIGHT},
        {"SelectRightWord", TEXTCOMMAND_SELECTRIGHT},
        {"SelectRightLine", TEXTCOMMAND_SELECTEND},
        {"SelectRightDocument", TEXTCOMMAND_SELECTEND},
        {"SelectAll", TEXTCOMMAND_SELECTALL},
        {"Backspace", TEXTCOMMAND_BACKSPACE},
        {"Delete", TEXTCOMMAND_DELETE},
        {"Enter", TEXTCOMMAND_ENTER},
    };
    // Lookup is exact and case-sensitive, so "moveleft" or any unlisted code yields kNoCommand.
    const auto it = kCommands.find(code);
    return it == kCommands.end() ? kNoCommand : it->second;
}

}  // namespace

void SendInputEvent(IOleInPlaceObjectWindowless& control, const input::Event& event,
                    const std::function<void(double&, double&)>& toClient) {
    constexpr uint32_t kMButtonDown = 0x0207, kMButtonUp = 0x0208, kMouseWheel = 0x020A;
    double x = event.x, y = event.y;
    // toClient rewrites x and y in place; its output, not the event's raw values, is what gets
    // clamped and packed.
    toClient(x, y);
    // Floors, clamps to the int16 range, then keeps the 16-bit two's complement pattern. For
    // example, -3.7 becomes -4 and then 0xFFFC, and 40000.0 saturates at 32767.
    auto clamp16 = [](double v) { return uint32_t(uint16_t(int16_t(std::clamp(std::floor(v), -32768.0, 32767.0)))); };
    // x goes in the low word and y in the high word: x 10.5 and y 20 give 10 | (20 << 16) =
    // 0x0014000A.
    const intptr_t position = intptr_t(clamp16(x) | (clamp16(y) << 16));
    intptr_t result = 0;
    switch (event.kind) {
        case input::Event::Kind::MouseMove:
            control.OnWindowMessage(WM_MOUSEMOVE, 0, position, &result);
            break;
        case input::Event::Kind::MouseDown: {
            // Button 1 is right and 2 is middle; 0 or any other value falls back to left. MouseUp
            // below uses the same mapping, so each down has a matching up.
            const uint32_t message = event.button == 1 ? WM_RBUTTONDOWN
                                     : event.button == 2 ? kMButtonDown
                                                         : WM_LBUTTONDOWN;
            control.OnWindowMessage(message, 0, position, &result);
            break;
        }
        case input::Event::Kind::MouseUp: {
            const uint32_t message = event.button == 1 ? WM_RBUTTONUP
                                     : event.button == 2 ? kMButtonUp
                                                         : WM_LBUTTONUP;
            control.OnWindowMessage(message, 0, position, &result);
            break;
        }
        case input::Event::Kind::MouseWheel:
            // Each wheel step becomes 40 units in wParam's high word, and lParam is 0 rather than
            // the pointer position. Delta 3 gives 120 << 16 = 0x00780000, and delta -1 puts 0xFFD8
            // in the high word.
            control.OnWindowMessage(kMouseWheel, uintptr_t(uint16_t(int16_t(event.delta * 40))) << 16,
                                    0, &result);
            break;
        case input::Event::Kind::KeyDown:
            // The key code goes unchanged into wParam, with lParam 0; no repeat count or scan code
            // is sent.
            control.OnWindowMessage(WM_KEYDOWN, uintptr_t(event.keyCode), 0, &result);
            break;
        case input::Event::Kind::KeyUp:
            control.OnWindowMessage(WM_KEYUP, uintptr_t(event.keyCode), 0, &result);
            break;
        case input::Event::Kind::TextInput:
            control.OnWindowMessage(WM_CHAR, uintptr_t(event.character), 0, &result);
            break;
        case input::Event::Kind::TextControl: {
            const std::string& code = event.text;
            if (code == "Copy") {
                control.OnWindowMessage(WM_COPY, 0, 0, &result);
            } else if (code == "Cut") {
                control.OnWindowMessage(WM_CUT, 0, 0, &result);
            } else if (code == "Paste") {
                control.OnWindowMessage(WM_PASTE, 0, 0, &result);
            } else if (const uintptr_t command = TextCommandOf(code); command != kNoCommand) {
                control.OnWindowMessage(WM_FLASH_TEXTCOMMAND, command, 0, &result);
            }
            break;
        }
        case input::Event::Kind::SetClipboardText: {
            // The converted text lives only until this case ends, so the pointer in lParam is
            // valid just for the OnWindowMessage call. A control that keeps the string must copy
            // it.
            const std::u16string text = text::FromUtf8(event.text);
            control.OnWindowMessage(WM_FLASH_SETCLIPBOARD, 0, reinterpret_cast<intptr_t>(text.c_str()),
                                    &result);
            break;
        }
        case input::Event::Kind::Wait:
        case input::Event::Kind::Other:
            break;
    }
}

}  // namespace flash
