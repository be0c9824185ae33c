#include "flash/control/InputScript.h"

#include <algorithm>
#include <cmath>

#include "flash/control/Control.h"

namespace flash {

void SendInputEvent(IOleInPlaceObjectWindowless& control, const input::Event& event,
                    const std::function<void(double&, double&)>& toClient) {
    constexpr uint32_t kMButtonDown = 0x0207, kMButtonUp = 0x0208, kMouseWheel = 0x020A;
    double x = event.x, y = event.y;
    toClient(x, y);
    auto clamp16 = [](double v) { return uint32_t(uint16_t(int16_t(std::clamp(std::floor(v), -32768.0, 32767.0)))); };
    const intptr_t position = intptr_t(clamp16(x) | (clamp16(y) << 16));
    intptr_t result = 0;
    switch (event.kind) {
        case input::Event::Kind::MouseMove:
            control.OnWindowMessage(WM_MOUSEMOVE, 0, position, &result);
            break;
        case input::Event::Kind::MouseDown: {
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
            control.OnWindowMessage(kMouseWheel, uintptr_t(uint16_t(int16_t(event.delta * 40))) << 16,
                                    0, &result);
            break;
        case input::Event::Kind::KeyDown:
            control.OnWindowMessage(WM_KEYDOWN, uintptr_t(event.keyCode), 0, &result);
            break;
        case input::Event::Kind::KeyUp:
            control.OnWindowMessage(WM_KEYUP, uintptr_t(event.keyCode), 0, &result);
            break;
        case input::Event::Kind::TextInput:
            control.OnWindowMessage(WM_CHAR, uintptr_t(event.character), 0, &result);
            break;
        case input::Event::Kind::Wait:
        case input::Event::Kind::Other:
            break;
    }
}

}  // namespace flash
