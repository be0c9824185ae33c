/*
 * Links engine message windows to Qt. Each MessageTarget asks the engine for a host window and
 * sends its messages to a stored handler. QueueService drains the engine's queue whenever its
 * descriptor becomes readable.
 */
#include "app/EngineWindows.h"

#include "app/LowInterface.h"
#include "mervane/HostWindow.h"

namespace app {

MessageTarget::MessageTarget(Handler handler) : handler_(std::move(handler)) {
    MervaneHostWindow window{};
    window.size = sizeof(window);
    // The object's own address is the context, so the function pointer below recovers the
    // MessageTarget it belongs to.
    window.context = this;
    // A lambda without captures converts to the plain function pointer the engine struct needs;
    // with no handler set, it returns 0.
    window.handleMessage = [](void* context, HWND, uint32_t m, uintptr_t w, intptr_t l) -> intptr_t {
        auto* self = static_cast<MessageTarget*>(context);
        return self->handler_ ? self->handler_(m, w, l) : 0;
    };
    handle_ = Low().CreateHostWindow(&window);
}

MessageTarget::~MessageTarget() {
    // The handle can be null if creation failed, and only a real handle is destroyed.
    if (handle_) Low().DestroyHostWindow(handle_);
}

void MessageTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) const {
    Low().PostWindowMessage(handle_, message, wParam, lParam);
}

uintptr_t MessageTarget::RemoveQueued(uint32_t message, uintptr_t fallback) const {
    // The engine overwrites `newest` only when it removes a queued message, so the fallback comes
    // back untouched otherwise.
    uintptr_t newest = fallback;
    Low().RemoveQueuedMessages(handle_, message, &newest);
    return newest;
}

QueueService::QueueService(QObject* parent) : QObject(parent) {
    notifier_ = new QSocketNotifier(Low().GetQueueDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] { PumpNow(); });
}

void QueueService::PumpNow() { Low().PumpMessages(0); }

}  // namespace app
