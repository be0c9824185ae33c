// The audio monitor thread: plays the captured sound in real time and, by taking it from the
// endpoint's ring, paces the movie while the sound drives the clock.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "engine/platform/UniqueFd.h"

namespace mervane {

class CMMDevice;
class MonitorOutput;

// Destroying the object ends the thread and waits for it.
class AudioMonitor {
public:
    // Null with the system error code in *error when the thread could not be started.
    static std::unique_ptr<AudioMonitor> Start(CMMDevice& device, int* error);
    ~AudioMonitor();

    bool Finished() const { return finished_.load(); }
    // Cuts a wait short so that the thread sees the stop flag at once.
    void Wake();

private:
    explicit AudioMonitor(CMMDevice& device);

    bool Ending();
    // Waits up to `milliseconds`; false when the thread is to end.
    bool Pause(int milliseconds);
    void Run();
    bool PlayStream(MonitorOutput& output);

    CMMDevice& device_;
    UniqueFd wake_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace mervane
