// The mechanisms the engine and its encoder processes share: inheritable events (eventfd) and
// mappings (memfd), interlocked words in mappings, and window messages through a pipe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mervane::ipc {

// An auto-reset event, unsignalled, inherited by children. -1 on failure.
int CreateEvent();
void SetEvent(int event);
// Waits until the event is set and resets it. timeoutMs -1 waits for ever. False on time-out or
// when the descriptor is not an event.
bool WaitEvent(int event, int timeoutMs = -1);

// A shared memory file of `size` bytes reading as zeros, inherited by children. -1 on failure.
int CreateMapping(size_t size);
// Maps the whole file read-write and shared; null on failure. `size` receives its size. The
// view is the caller's to Unmap; code that can hold a Mapping (engine/platform/Mapping.h) uses
// Mapping::WholeFile instead.
void* MapWhole(int mapping, size_t* size = nullptr);
void Unmap(void* view, size_t size);

// An interlocked view of a 32-bit word in shared memory.
inline std::atomic_ref<int32_t> Interlocked(int32_t& word) {
    return std::atomic_ref<int32_t>(word);
}

// Sends one window message through the pipe whose write end is `window`. False when it could not
// be written whole.
bool PostWindowRecord(int window, uint32_t message, uint64_t wParam, int64_t lParam);

// Lets a child die with its parent: asks for SIGKILL when the parent ends, and ends at once when
// the parent `parentPid` is already gone. Call in the child between fork and exec.
void DieWithParent(int parentPid);

}  // namespace mervane::ipc
