#include "engine/player/AudioMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/platform/Messages.h"
#include "engine/player/AudioEndpoint_p.h"
#include "engine/player/MonitorOutput.h"
#include "engine/player/PlayerMessages.h"
#include "engine/player/VirtualClock.h"

namespace mervane {
namespace {

// The monitor starts playing once this much is queued, and stays this much (plus at most one
// piece) ahead of playback.
constexpr int32_t kLeadBytes = 0x4000;
constexpr int32_t kPieceBytes = 8192;
constexpr int32_t kPiecesPerPoll = kLeadBytes / kPieceBytes + 1;
constexpr int kLeadPollMs = 5;
constexpr int kPlayPollMs = 10;

// Best effort: a raised priority needs a privilege that many desktops do not grant.
void RaiseThreadPriority() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    for (int niceness : {-10, -5, -1}) {
        if (::setpriority(PRIO_PROCESS, thread, niceness) == 0) return;
    }
}

}  // namespace

std::unique_ptr<AudioMonitor> AudioMonitor::Start(CMMDevice& device, int* error) {
    std::unique_ptr<AudioMonitor> monitor(new AudioMonitor(device));
    if (!monitor->wake_) {
        *error = errno;
        return nullptr;
    }
    try {
        monitor->thread_ = std::thread(&AudioMonitor::Run, monitor.get());
    } catch (const std::system_error& failure) {
        *error = failure.code().value();
        return nullptr;
    }
    return monitor;
}

AudioMonitor::AudioMonitor(CMMDevice& device)
    : device_(device), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AudioMonitor::~AudioMonitor() {
    quit_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
}

void AudioMonitor::Wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof(one));
}

bool AudioMonitor::Ending() {
    return quit_.load() || device_.Stopping();
}

bool AudioMonitor::Pause(int milliseconds) {
    pollfd wait{wake_.get(), POLLIN, 0};
    ::poll(&wait, 1, milliseconds);
    return !Ending();
}

void AudioMonitor::Run() {
    RaiseThreadPriority();
    std::unique_ptr<MonitorOutput> output = OpenMonitorOutput();
    device_.SetOutputKind(output->Kind());
    // One pass per stream: a Start while the thread runs begins a new one.
    while (!Ending() && PlayStream(*output)) {
    }
    PostMessage(PlayerEventWindow(), WM_PLAYER_AUDIO_THREAD_DONE, 0, 0);
    output.reset();
    EndMonitorOutputThread();
    device_.SetOutputKind(AudioMonitorOutput::kNone);
    finished_.store(true);
}

// Plays one stream from its first buffer on. False when the thread is to end, true when a new
// stream began.
bool AudioMonitor::PlayStream(MonitorOutput& output) {
    const uint32_t generation = device_.Generation();
    while (device_.Queued() < kLeadBytes) {
        if (!Pause(kLeadPollMs)) return false;
        if (device_.Generation() != generation) return true;
    }
    uint8_t piece[kLeadBytes];
    int32_t readOffset = 0;
    if (!device_.Consume(generation, &readOffset, kLeadBytes, kLeadBytes - 1, piece)) return true;
    const bool mute = ClockFlag(g_Clock.mute);
    output.Write(mute ? nullptr : piece, kLeadBytes);

    for (;;) {
        // Enough pieces to refill from empty; an output that swallows everything at once
        // cannot keep the thread from its stop flag.
        for (int pieces = 0; pieces < kPiecesPerPoll && output.Written() - output.Played() <=
                                                            static_cast<uint64_t>(kLeadBytes);
             ++pieces) {
            // Muted sound is taken all the same, so that the movie keeps its pace.
            const bool silent = ClockFlag(g_Clock.mute);
            const bool taken = device_.Consume(generation, &readOffset, kPieceBytes, kPieceBytes,
                                               silent ? nullptr : piece);
            if (device_.Generation() != generation) return true;
            if (!output.Write(taken && !silent ? piece : nullptr, kPieceBytes)) break;
        }
        if (ClockFlag(g_Clock.running) && device_.Queued() < kWakeLimit) device_.SetClientEvent();
        if (!Pause(kPlayPollMs)) return false;
        if (device_.Generation() != generation) return true;
    }
}

}  // namespace mervane
