// Message targets ("windows") and per-thread message queues with the semantics the engine's
// threads rely on:
//  - a window belongs to the thread that created it; its handler runs only on that thread;
//  - PostMessage queues and returns; SendMessage to another thread's window blocks until the
//    owner has handled it and returns the handler's result; a thread blocked in SendMessage (or
//    in WaitServingSentMessages) keeps handling messages sent to its own windows, so two threads
//    sending to each other never deadlock;
//  - sent messages are handled when the owner calls GetMessage, PeekMessage, SendMessage or
//    WaitServingSentMessages; posted ones when it retrieves and dispatches them.
// A thread gets its queue with its first call that needs one (creating a window, peeking,
// getting, waiting); posting to a thread without a queue fails, as does anything to a window
// that no longer exists. Event loops of other toolkits serve a thread's queue by watching
// QueueWakeDescriptor() and calling PeekMessage/DispatchMessage when it becomes readable.
#pragma once

#include <cstdint>
#include <functional>

#include "mervane/Handles.h"

namespace mervane {

using UINT = uint32_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

// Filter value for thread messages only (messages posted without a window).
inline HWND const kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Creates a message-only window owned by the calling thread. The handler must outlive the
// window (or DestroyWindow must be called first).
HWND CreateMessageWindow(MessageHandler* handler);
// A window whose handler is a function.
HWND CreateMessageWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
// Id of the thread that owns the window, 0 when it does not exist.
DWORD GetWindowThreadId(HWND window);

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Retrieves a posted message for this thread matching the filter (window: nullptr = any,
// kThreadMessagesOnly = thread messages; range min..max, both 0 = all). Handles pending sent
// messages first. Returns false when none matches.
bool PeekMessage(MSG* msg, HWND window, UINT min, UINT max, UINT remove);
// Waits for a matching posted message. Returns 0 for WM_QUIT, 1 otherwise.
int GetMessage(MSG* msg, HWND window, UINT min, UINT max);
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

DWORD GetCurrentThreadId();
// Makes sure the calling thread has a queue (threads that only post need none).
void EnsureMessageQueue();
// Readable while the calling thread's queue has something to handle; the descriptor stays valid
// for the thread's life.
int QueueWakeDescriptor();

// Waits until fd is readable (or the timeout in ms passes; -1 = none), handling messages sent to
// this thread's windows meanwhile. Returns 1 when fd became readable, 0 on timeout, -1 on error.
// Reading fd (e.g. resetting an eventfd) is the caller's business.
int WaitServingSentMessages(int fd, int timeoutMs);

}  // namespace mervane
