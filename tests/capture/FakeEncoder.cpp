// A stand-in for enc that keeps to its side of the ring protocol and writes what it consumed as
// text to the job's output file: one "frame <slot> <first luma byte>" line per queue entry and
// "audio <bytes> <sum of bytes>" at the end. Tests steer it through the environment:
// FAKE_ENC_DELAY_MS (pause per entry), FAKE_ENC_STALL (consume nothing),
// FAKE_ENC_FAIL_AFTER (exit 1 after that many entries).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/ipc/Ipc.h"
#include "engine/platform/Mapping.h"
#include "mervane/EncoderBlocks.h"

using namespace mervane;

namespace {

// Both an unset variable and a non-numeric value give 0, which switches that behaviour off.
int EnvInt(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

// Not a real conversion: each code unit at or above 0x80 becomes '?', so only an ASCII path opens
// the intended file.
std::string Utf8(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The single argument is the descriptor of the job mapping; bad usage or an unmappable job
    // exits with 2.
    if (argc != 2) return 2;
    const Mapping jobView = Mapping::WholeFile(std::atoi(argv[1]));
    auto* job = jobView.As<EncoderJob>();
    if (!job) return 2;
    const Mapping videoView = Mapping::WholeFile(job->m_hVideoRing);
    const Mapping audioView = Mapping::WholeFile(job->m_hAudioRing);
    // Handle 0: the data lie in the ring's own mapping.
    const Mapping videoDataView =
        job->m_hVideoData ? Mapping::WholeFile(job->m_hVideoData) : Mapping();
    const Mapping audioDataView =
        job->m_hAudioData ? Mapping::WholeFile(job->m_hAudioData) : Mapping();
    auto* video = videoView.As<VideoRingHeader>();
    auto* audio = audioView.As<AudioRingHeader>();
    // Frame slots either lie at the job's offset in a separate mapping or at a fixed offset inside
    // the ring's own mapping; the audio data below is located the same way.
    uint8_t* videoData = job->m_hVideoData ? videoDataView.data() + job->m_VideoDataOffset
                                           : videoView.data() + blocks::kVideoSlotsOffset;
    uint8_t* audioData = job->m_hAudioData ? audioDataView.data() + job->m_AudioDataOffset
                                           : audioView.data() + blocks::kAudioDataOffset;
    FILE* out = std::fopen(Utf8(job->m_OutputFile).c_str(), "w");
    if (!out) return 3;
    const uint32_t frameBytes = blocks::FrameSlotSize(job->m_Width, job->m_Height);
    const int delay = EnvInt("FAKE_ENC_DELAY_MS");
    const bool stall = EnvInt("FAKE_ENC_STALL") != 0;
    const int failAfter = EnvInt("FAKE_ENC_FAIL_AFTER");
    // entry counts every queue position ever read and is wrapped with & 1023 onto the 1024-entry
    // slot queue. audioAt is the read position in the audio ring, wrapped by the ring size.
    uint32_t entry = 0, consumed = 0, audioAt = 0, audioSum = 0, audioBytes = 0;
    int previous = -1;
    for (;;) {
        // With FAKE_ENC_STALL set nothing is ever taken, so the producer sees its rings fill up.
        while (!stall && ipc::Interlocked(video->m_EntriesPending).load() > 0) {
            if (delay) ::usleep(delay * 1000);
            const int slot = video->m_SlotQueue[entry & 1023];
            std::fprintf(out, "frame %d %d\n", slot, videoData[size_t(slot) * frameBytes]);
            ++entry;
            ipc::Interlocked(video->m_EntriesPending).fetch_sub(1);
            // A slot is released only when a different slot follows, so a slot queued several
            // times in a row is released once. For the queue 3, 3, 4, slot 3 is released on the 4,
            // and slot 4 is released at exit.
            if (slot != previous && previous >= 0) {
                ipc::Interlocked(video->m_SlotsInUse).fetch_sub(1);
            }
            previous = slot;
            ipc::SetEvent(video->m_hFrameTaken);
            // Exits with 1 without writing the audio line or notifying the window.
            if (failAfter && ++consumed >= uint32_t(failAfter)) return 1;
        }
        const int32_t queued = ipc::Interlocked(audio->m_BytesQueued).load();
        if (!stall && queued > 0) {
            for (int32_t i = 0; i < queued; ++i) {
                audioSum += audioData[(audioAt + uint32_t(i)) % uint32_t(job->m_AudioRingSize)];
            }
            audioAt += uint32_t(queued);
            audioBytes += uint32_t(queued);
            // Subtracts exactly the count that was read, so bytes queued in the meantime stay
            // pending for the next round.
            ipc::Interlocked(audio->m_BytesQueued).fetch_sub(queued);
            ipc::SetEvent(audio->m_hDataTaken);
        }
        // Finishes only when both streams are flagged ended and both are drained.
        if (ipc::Interlocked(video->m_bEndOfStream).load() &&
            ipc::Interlocked(audio->m_bEndOfStream).load() &&
            ipc::Interlocked(video->m_EntriesPending).load() == 0 &&
            ipc::Interlocked(audio->m_BytesQueued).load() == 0) {
            break;
        }
        // The 50 ms timeout re-checks the end flags even if no event fires; any event that polled
        // readable is taken with a zero wait, so this never blocks.
        pollfd fds[2] = {{video->m_hFrameReady, POLLIN, 0}, {audio->m_hDataReady, POLLIN, 0}};
        ::poll(fds, 2, 50);
        if (fds[0].revents & POLLIN) ipc::WaitEvent(video->m_hFrameReady, 0);
        if (fds[1].revents & POLLIN) ipc::WaitEvent(audio->m_hDataReady, 0);
    }
    // Releases the last slot, which no later, different slot released.
    if (previous >= 0) ipc::Interlocked(video->m_SlotsInUse).fetch_sub(1);
    std::fprintf(out, "audio %u %u\n", audioBytes, audioSum);
    std::fclose(out);
    // Notification is optional, and the record carries the job's index.
    if (job->m_hNotifyWnd) {
        ipc::PostWindowRecord(job->m_hNotifyWnd, static_cast<uint32_t>(job->m_NotifyMsg), 0,
                              job->m_Index);
    }
    return 0;
}
