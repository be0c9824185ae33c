// The engine's window targets on the application's side: windows the engine posts and sends to
// (lifecycle, notify, progress windows) are message targets made through the engine's host-window
// export, and their messages are served from Qt's event loop: a socket notifier watches the GUI
// thread's queue descriptor and pumps the queue whenever it is readable.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>

#include "mervane/Handles.h"

namespace app {

// One message target of the GUI thread. The handler runs on the GUI thread, inside the queue's
// pump or, for messages the engine sends while the GUI thread waits in an engine call, inside
// that call.
class MessageTarget {
public:
    using Handler = std::function<intptr_t(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
    explicit MessageTarget(Handler handler);
    ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    HWND handle() const { return handle_; }
    // Posts a message to this target (it is handled on a later turn of the event loop).
    void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    // Takes every queued `message` for this target off the queue; returns the newest wParam, or
    // `fallback` when none was queued.
    uintptr_t RemoveQueued(uint32_t message, uintptr_t fallback) const;

private:
    Handler handler_;
    HWND handle_ = nullptr;
};

// Serves the GUI thread's engine queue from Qt's event loop. One per process, made after the
// engine is bound.
class QueueService : public QObject {
    Q_OBJECT
public:
    explicit QueueService(QObject* parent = nullptr);
    // Handles everything queued now (also used by tests and before modal steps).
    static void PumpNow();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace app
