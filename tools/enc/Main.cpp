// enc <handle>: one encoder process. Maps the EncoderJob block whose mapping handle is on the
// command line, consumes its video and audio rings in stream order and writes the output file it
// names. Exits 0 once both rings have ended and the file is complete (a transcode encoder first
// posts its notify message); any failure is logged and exits 1.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/ipc/Ipc.h"
#include "mervane/EncoderBlocks.h"
#include "tools/common/ChildLog.h"
#include "tools/common/JobArgument.h"
#include "tools/common/LibraryLog.h"
#include "tools/enc/CodecSettings.h"
#include "tools/enc/OutputFile.h"
#include "tools/enc/Rings.h"

namespace {

using encoder_tools::AudioInput;
using encoder_tools::ChildLog;
using encoder_tools::OutputFile;
using encoder_tools::VideoInput;

// How long a wait for the producer lasts before the encoder checks that its parent still runs.
constexpr int kParentCheckMs = 1000;

// Reads one pending signal of an event without waiting; the counters say what happened.
void Reset(int event) {
    mervane::ipc::WaitEvent(event, 0);
}

class Encoder {
public:
    Encoder(const EncoderJob& job, ChildLog& log) : job_(job), log_(log) {}

    bool Run() {
        std::string error;
        if (!video_.Open(job_, &error) || !audio_.Open(job_, &error)) {
            log_.Error("%s", error.c_str());
            return false;
        }
        encoder_tools::OutputSettings settings;
        settings.path = mervane::ToUtf8(mervane::View(job_.m_OutputFile));
        settings.formatName = mervane::ToUtf8(mervane::View(job_.m_FormatName));
        settings.videoCodec = mervane::ToUtf8(mervane::View(job_.m_VideoCodec));
        settings.audioCodec = mervane::ToUtf8(mervane::View(job_.m_AudioCodec));
        settings.width = job_.m_Width;
        settings.height = job_.m_Height;
        settings.frameDurationNum = job_.m_TimeBaseNum;
        settings.frameDurationDen = job_.m_TimeBaseDen;
        settings.sampleRate = job_.m_SampleRate;
        settings.channels = job_.m_Channels;
        settings.audioBitRate = job_.m_AudioBitRate;
        const char* quality = std::getenv("REELWRIGHT_QUALITY");
        if (!encoder_tools::ParseQuality(quality, &settings.quality)) {
            log_.Error("unknown REELWRIGHT_QUALITY \"%s\", using normal", quality);
        }
        log_.Info("%s %s+%s %dx%d, %d/%d s per frame, quality %s -> %s",
                  settings.formatName.c_str(), settings.videoCodec.c_str(),
                  settings.audioCodec.c_str(), settings.width, settings.height,
                  settings.frameDurationNum, settings.frameDurationDen,
                  encoder_tools::QualityName(settings.quality), settings.path.c_str());
        if (!output_.Open(settings, &error)) {
            log_.Error("%s", error.c_str());
            return false;
        }
        if (!Pump(&error) || !output_.Finish(&error)) {
            log_.Error("%s", error.c_str());
            return false;
        }
        log_.Info("%s complete: %lld frames, %lld samples", settings.path.c_str(),
                  static_cast<long long>(output_.FramesAdded()),
                  static_cast<long long>(output_.SamplesAdded()));
        return true;
    }

private:
    // Consumes both rings until both have ended, taking from the stream that is behind in time
    // when both have data, and never waiting on one while the other has data.
    bool Pump(std::string* error) {
        const pid_t parent = ::getppid();
        bool videoDone = false;
        bool audioDone = false;
        while (!videoDone || !audioDone) {
            const bool videoReady = !videoDone && video_.HasEntry();
            const bool audioReady = !audioDone && AudioAvailable();
            if (videoReady && (!audioReady || !VideoAhead())) {
                if (!TakeVideo(error)) return false;
                continue;
            }
            if (audioReady) {
                if (!TakeAudio(error)) return false;
                continue;
            }
            if (!videoDone && video_.Ended()) {
                videoDone = true;
                continue;
            }
            if (!audioDone && AudioEnded()) {
                DiscardRest();
                audioDone = true;
                continue;
            }
            if (!Wait(videoDone, audioDone, parent, error)) return false;
        }
        return true;
    }

    bool AudioAvailable() const { return audio_.Queued() >= size_t(output_.BytesPerSampleFrame()); }

    // The producer queues before it ends the stream: the end flag is read first. A trailing part
    // of a sample frame that can never complete counts as consumed.
    bool AudioEnded() const {
        return audio_.EndOfStream() && audio_.Queued() < size_t(output_.BytesPerSampleFrame());
    }

    // True when the frames encoded so far last longer than the sound encoded so far.
    bool VideoAhead() const {
        const int64_t videoUnits =
            output_.FramesAdded() * int64_t(job_.m_TimeBaseNum) * int64_t(job_.m_SampleRate);
        const int64_t audioUnits = output_.SamplesAdded() * int64_t(job_.m_TimeBaseDen);
        return videoUnits > audioUnits;
    }

    // A new picture is copied and its slot released before it is encoded, so the producer can
    // go on meanwhile; a repetition encodes the copy again.
    bool TakeVideo(std::string* error) {
        bool repeat = false;
        const uint8_t* picture = video_.PeekEntry(&repeat);
        const bool stored = repeat || output_.StorePicture(picture, error);
        video_.FinishEntry();
        return stored && output_.EncodePicture(error);
    }

    // Takes about one frame's worth of sound, whole sample frames only.
    bool TakeAudio(std::string* error) {
        const size_t frameBytes = size_t(output_.BytesPerSampleFrame());
        const size_t perVideoFrame = size_t(int64_t(job_.m_SampleRate) * job_.m_TimeBaseNum /
                                            std::max(1, job_.m_TimeBaseDen)) +
                                     1;
        const size_t wanted = std::max<size_t>(perVideoFrame, 256) * frameBytes;
        const size_t n = std::min(audio_.Queued(), wanted) / frameBytes * frameBytes;
        buffer_.resize(n);
        audio_.Take(buffer_.data(), n);
        return output_.AddSamples(buffer_.data(), int(n / frameBytes), error);
    }

    void DiscardRest() {
        const size_t n = audio_.Queued();
        if (n == 0) return;
        buffer_.resize(n);
        audio_.Take(buffer_.data(), n);
    }

    // Waits until a producer signals one of the unfinished rings. The events are auto-reset:
    // every signal read here is answered by looking at the counters again.
    bool Wait(bool videoDone, bool audioDone, pid_t parent, std::string* error) {
        pollfd events[2];
        nfds_t count = 0;
        if (!videoDone) events[count++] = {video_.ReadyEvent(), POLLIN, 0};
        if (!audioDone) events[count++] = {audio_.ReadyEvent(), POLLIN, 0};
        const int rc = ::poll(events, count, kParentCheckMs);
        if (rc < 0 && errno != EINTR) {
            *error = "cannot wait for the producer";
            return false;
        }
        if (rc == 0 && ::getppid() != parent) {
            *error = "the producer is gone";
            return false;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (events[i].revents & (POLLERR | POLLNVAL)) {
                *error = "bad producer event " + std::to_string(events[i].fd);
                return false;
            }
            if (events[i].revents & POLLIN) Reset(events[i].fd);
        }
        return true;
    }

    const EncoderJob& job_;
    ChildLog& log_;
    VideoInput video_;
    AudioInput audio_;
    OutputFile output_;
    std::vector<uint8_t> buffer_;
};

}  // namespace

int main(int argc, char** argv) {
    // A window whose reader is gone makes a post fail, not the process die.
    std::signal(SIGPIPE, SIG_IGN);
    int exitCode = 0;
    const EncoderJob* mapped =
        encoder_tools::MapJobArgument<EncoderJob>(argc, argv, "enc", "an encoder job", &exitCode);
    if (!mapped) return exitCode;
    const EncoderJob& job = *mapped;
    ChildLog log(job.m_hLogFile, "enc");
    encoder_tools::RouteLibraryLog(&log);
    Encoder encoder(job, log);
    if (!encoder.Run()) return 1;
    if (job.m_hNotifyWnd != 0 && !mervane::ipc::PostWindowRecord(
                                     job.m_hNotifyWnd, uint32_t(job.m_NotifyMsg), 0, job.m_Index)) {
        log.Error("cannot notify window %d", job.m_hNotifyWnd);
        return 1;
    }
    return 0;
}
