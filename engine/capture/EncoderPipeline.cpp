// The encoder processes and the blocks they share with the engine: rings, job blocks, the live
// encoder's end, the transcode pass with its refeed thread and its watch over the children.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "engine/capture/Job.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/ipc/Ipc.h"

namespace mervane {

const FormatRow kFormatTable[3] = {
    {u"webm", u"webm", u"libvpx", u"libvorbis"},
    {u"mp4", u"mp4", u"libx264", u"libfaac"},
    {u"ogg", u"ogv", u"libtheora", u"flac"},
};

Job g_Job;
char16_t g_OutputPath[kPathUnits] = {};

namespace {

using namespace blocks;
using ipc::Interlocked;

std::u16string OutputFileOf(int32_t formatIndex) {
    return std::u16string(View(g_OutputPath)) + u"/video." + kFormatTable[formatIndex].extension;
}

std::string AppFolder() {
    return ToUtf8(View(g_AppFolder));
}

// The first failure of a job is the one it reports.
void NoteFailure(RecordingResult result) {
    int32_t expected = kRecordingOk;
    g_Job.result.compare_exchange_strong(expected, result);
}

// An encoder that ended without finishing its file makes the job fail.
void NoteEncoderEnd(int status) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) NoteFailure(kRecordingEncoderFailed);
}

}  // namespace

bool SharedBlock::Create(size_t bytes) {
    file = UniqueFd(ipc::CreateMapping(bytes));
    view = Mapping::WholeFile(file.get());
    if (!view) file.Close();
    return static_cast<bool>(view);
}

void Job::Reset() {
    // A transcode pass of an earlier job that was never completed is let go of here.
    if (refeed.joinable()) refeed.join();
    if (watch.joinable()) watch.join();
    static_cast<JobResources&>(*this) = JobResources();
    cancelled.store(0);
    result.store(kRecordingOk);
}

bool CreateVideoRing(VideoRing& ring, bool holdsData, int32_t width, int32_t height) {
    ring = {};
    if (!ring.block.Create(holdsData ? VideoRingSize(width, height) : kVideoRingHeaderSize)) {
        return false;
    }
    ring.holdsData = holdsData;
    ring.frameTaken = UniqueFd(ipc::CreateEvent());
    ring.frameReady = UniqueFd(ipc::CreateEvent());
    VideoRingHeader* header = ring.header();
    std::memset(header, 0, kVideoRingHeaderSize);
    header->m_hFrameTaken = ring.frameTaken.get();
    header->m_hFrameReady = ring.frameReady.get();
    return true;
}

bool CreateAudioRing(AudioRing& ring, bool holdsData) {
    ring = {};
    if (!ring.block.Create(holdsData ? kAudioRingMappingSize : kAudioHeaderSize)) return false;
    ring.holdsData = holdsData;
    ring.dataTaken = UniqueFd(ipc::CreateEvent());
    ring.dataReady = UniqueFd(ipc::CreateEvent());
    AudioRingHeader* header = ring.header();
    std::memset(header, 0, kAudioHeaderSize);
    header->m_hDataTaken = ring.dataTaken.get();
    header->m_hDataReady = ring.dataReady.get();
    return true;
}

void StartEncoder(int32_t formatIndex, int32_t encoderIndex, int notifyWindow) {
    EncoderSlot& encoder = g_Job.encoders[encoderIndex];
    if (!encoder.jobBlock.Create(sizeof(EncoderJob))) {
        LogMessage(kLogError, "Faild(%d) to CreateProcess\n", errno);
        NoteFailure(kRecordingEncoderStart);
        return;
    }
    EncoderJob& job = *encoder.job();
    const FormatRow& format = kFormatTable[formatIndex];
    CopyBounded(job.m_OutputFile, OutputFileOf(formatIndex));
    CopyBounded(job.m_FormatName, format.name);
    CopyBounded(job.m_VideoCodec, format.videoCodec);
    CopyBounded(job.m_AudioCodec, format.audioCodec);
    const FrameRatePair& rate = g_FrameRates[g_TaskInfo.m_FrameRate];
    job.m_TimeBaseNum = rate.denominator;
    job.m_TimeBaseDen = rate.numerator;
    job.m_Width = g_Job.width;
    job.m_Height = g_Job.height;
    job.m_AudioBitRate = 96000;
    job.m_SampleRate = 44100;
    job.m_Channels = 2;
    job.m_hVideoRing = g_Job.videoRings[encoderIndex].block.Handle();
    job.m_hAudioRing = g_Job.audioRings[encoderIndex].block.Handle();
    if (encoderIndex > 0) {
        // The frames and the sound lie in ring 0's mappings, shared by both encoders.
        job.m_hVideoData = g_Job.videoRings[0].block.Handle();
        job.m_VideoDataOffset = kVideoSlotsOffset;
        job.m_hAudioData = g_Job.audioRings[0].block.Handle();
        job.m_AudioDataOffset = kAudioDataOffset;
    }
    job.m_AudioRingSize = kAudioRingSize;
    job.m_hLogFile = LogDescriptor() >= 0 ? LogDescriptor() : 0;
    job.m_hNotifyWnd = notifyWindow > 0 ? notifyWindow : 0;
    job.m_NotifyMsg = static_cast<int32_t>(WM_ENCODER_FINISHED);
    job.m_Index = encoderIndex;
    job.m_hSelf = encoder.jobBlock.Handle();

    encoder.process = StartChild(AppFolder() + "/enc", {std::to_string(job.m_hSelf)});
    if (encoder.process.pid == 0) {
        LogMessage(kLogError, "Faild(%d) to CreateProcess\n", errno);
        NoteFailure(kRecordingEncoderStart);
    }
    job.m_hProcess = encoder.process.pid;
}

bool LiveEncoderAlive() {
    if (g_Job.cancelled.load()) return false;
    std::lock_guard lock(g_Job.liveMutex);
    EncoderSlot& live = g_Job.encoders[0];
    if (live.process.pid == 0) return false;
    int status = 0;
    if (ChildEnded(live.process, &status)) {
        live.exitStatus = status;
        NoteEncoderEnd(status);
        return false;
    }
    return true;
}

namespace {

// Waits until the live encoder has ended and reaps it, unless CancelRecording takes it first. The
// wait serves messages sent to this thread, so it holds no lock: it is on a copy of the process's
// descriptor (and polls when there is none), and a cancel is not held up by an encoder that is
// still writing its file.
void WaitForLiveEncoderEnd() {
    EncoderSlot& live = g_Job.encoders[0];
    UniqueFd ended;
    {
        std::lock_guard lock(g_Job.liveMutex);
        if (live.process.pid == 0) return;
        if (live.process.pidfd) {
            ended = UniqueFd(::fcntl(live.process.pidfd.get(), F_DUPFD_CLOEXEC, 0));
        }
    }
    for (;;) {
        if (ended) {
            WaitServingSentMessages(ended.get(), -1);
        } else {
            WaitServingSentMessages(-1, 10);
        }
        std::lock_guard lock(g_Job.liveMutex);
        int status = 0;
        if (live.process.pid == 0) return;
        if (ChildEnded(live.process, &status)) {
            live.exitStatus = status;
            NoteEncoderEnd(status);
            return;
        }
    }
}

}  // namespace

void FinishLiveEncoder() {
    VideoRing& video = g_Job.videoRings[0];
    AudioRing& audio = g_Job.audioRings[0];
    EncoderSlot& live = g_Job.encoders[0];
    if (!g_Job.cancelled.load()) {
        VideoRingHeader* videoHeader = video.header();
        AudioRingHeader* audioHeader = audio.header();
        if (videoHeader) Interlocked(videoHeader->m_bEndOfStream).exchange(1);
        if (audioHeader) Interlocked(audioHeader->m_bEndOfStream).exchange(1);
        if (videoHeader) ipc::SetEvent(videoHeader->m_hFrameReady);
        if (audioHeader) ipc::SetEvent(audioHeader->m_hDataReady);
        WaitForLiveEncoderEnd();
        std::lock_guard lock(g_Job.liveMutex);
        live.jobBlock = {};
    }
    std::lock_guard lock(g_Job.liveMutex);
    video = {};
    audio = {};
}

extern "C" BOOL32 HasPendingEncodes() {
    return g_Job.formatCount > 1 ? 1 : 0;
}

namespace {

// The sound of the transcode pass: the recorded sound, read from the temporary file into the
// shared audio bytes in 8 MiB pieces, never more than 24 MiB ahead of the slower encoder.
void Refeed(int file, int32_t rings) {
    const off_t size = ::lseek(file, 0, SEEK_END);
    uint8_t* data = g_Job.audioRings[0].data();
    off_t position = 0;
    while (position < size && data) {
        for (int32_t i = 0; i < rings; ++i) {
            AudioRingHeader* header = g_Job.audioRings[i].header();
            while (Interlocked(header->m_BytesQueued).load() > 0x1800000 &&
                   !g_Job.cancelled.load()) {
                ipc::WaitEvent(header->m_hDataTaken, 200);
            }
        }
        if (g_Job.cancelled.load()) break;
        const int32_t n = static_cast<int32_t>(std::min<off_t>(size - position, 0x800000));
        size_t done = 0;
        while (done < size_t(n)) {
            const ssize_t got = ::pread(file, data + ((position + done) & kAudioRingMask),
                                        size_t(n) - done, position + off_t(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        if (done < size_t(n)) std::memset(data + ((position + done) & kAudioRingMask), 0, n - done);
        for (int32_t i = 0; i < rings; ++i) {
            AudioRingHeader* header = g_Job.audioRings[i].header();
            Interlocked(header->m_BytesQueued).fetch_add(n);
            ipc::SetEvent(header->m_hDataReady);
        }
        position += n;
    }
    for (int32_t i = 0; i < rings; ++i) {
        AudioRingHeader* header = g_Job.audioRings[i].header();
        Interlocked(header->m_bEndOfStream).exchange(1);
        ipc::SetEvent(header->m_hDataReady);
    }
}

// Watches the transcode pass's children. A child that ends abnormally ends the pass: the others
// are killed and the encoding window still gets every notice it waits for, so nothing waits for
// ever on a dead process.
void WatchTranscode(HWND window, ChildProcess decoder, int32_t encoders) {
    bool reported[2] = {false, false};
    bool failed = false;
    ChildProcess* watched[3] = {&g_Job.encoders[0].process, &g_Job.encoders[1].process, &decoder};
    for (;;) {
        pollfd fds[3];
        int count = 0;
        int which[3];
        for (int i = 0; i < 3; ++i) {
            if (i < 2 && i >= encoders) continue;
            if (watched[i]->pid && watched[i]->pidfd) {
                fds[count] = {watched[i]->pidfd.get(), POLLIN, 0};
                which[count++] = i;
            }
        }
        if (count == 0) break;
        if (::poll(fds, count, -1) < 0 && errno != EINTR) break;
        for (int k = 0; k < count; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
            const int i = which[k];
            int status = 0;
            if (!ChildEnded(*watched[i], &status)) continue;
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (i < 2) {
                g_Job.encoders[i].exitStatus = status;
                reported[i] = ok;  // a finished encoder posted its notice before exiting
            }
            if (!ok && !failed) {
                failed = true;
                NoteFailure(i < 2 ? kRecordingEncoderFailed : kRecordingTranscodeFailed);
                for (ChildProcess* other : watched) {
                    if (other->pid) ::kill(other->pid, SIGKILL);
                }
            }
        }
    }
    if (failed) {
        PostMessage(window, WM_TRANSCODE_DONE, static_cast<WPARAM>(-1), 0);
        for (int32_t i = 0; i < encoders; ++i) {
            if (!reported[i]) PostMessage(window, WM_ENCODER_FINISHED, 0, -1);
        }
    }
}

}  // namespace

extern "C" int32_t StartEncoding(HWND window) {
    Job& job = g_Job;
    const int32_t encoders = job.formatCount - 1;
    if (encoders < 1 || job.transcodeRunning) return 0;
    job.transcodeRunning = true;
    job.encodersFinished = 0;
    for (int32_t i = 0; i < encoders; ++i) {
        CreateVideoRing(job.videoRings[i], i == 0, job.width, job.height);
        CreateAudioRing(job.audioRings[i], i == 0);
    }
    job.transcodeBlock.Create(sizeof(TranscodeControl));
    TranscodeControl& control = *job.transcode();
    control.m_cEncoders = encoders;
    control.m_Width = job.width;
    control.m_Height = job.height;
    job.windowPipe = UniqueFd(OpenWindowPipe(window));
    control.m_hwndMessage = job.windowPipe.get();
    control.m_FrameCount = job.framesRecorded;
    control.m_CurrentFrame = 0;
    bool started = true;
    for (int32_t i = 0; i < encoders; ++i) {
        control.m_hVideoStream[i] = job.videoRings[i].block.Handle();
        StartEncoder(job.formats[i + 1], i, job.windowPipe.get());
        started = started && job.encoders[i].process.pid != 0;
    }
    ChildProcess decoder;
    if (started) {
        job.refeed = std::thread(Refeed, job.tempAudio.get(), encoders);
        job.decoderBlock.Create(sizeof(DecoderJob));
        DecoderJob& decoderJob = *job.decoder();
        const std::string source = ToUtf8(OutputFileOf(job.formats[0]));
        std::strncpy(decoderJob.m_SourceFile, source.c_str(), sizeof(decoderJob.m_SourceFile) - 1);
        decoderJob.m_hLogFile = LogDescriptor() >= 0 ? LogDescriptor() : 0;
        CopyBounded(decoderJob.m_PluginFile, FromUtf8(AppFolder() + "/libframefeed.so"));
        decoderJob.m_hTranscodeControl = job.transcodeBlock.Handle();
        const std::string folder = AppFolder();
        decoder = StartChild(folder + "/dec", {std::to_string(job.decoderBlock.Handle())},
                             folder.c_str());
        if (decoder.pid == 0) {
            LogMessage(kLogError, "Faild(%d) to CreateProcess\n", errno);
            NoteFailure(kRecordingEncoderStart);
        }
    }
    // Only the children hold the window pipe now; its relay ends when they have all ended.
    job.windowPipe.Close();
    if (!started || decoder.pid == 0) {
        // Nothing will feed or finish this pass: end it at once with the notices the encoding
        // window waits for.
        job.cancelled.store(1);
        for (int32_t i = 0; i < encoders; ++i) KillChild(job.encoders[i].process);
        KillChild(decoder);
        PostMessage(window, WM_TRANSCODE_DONE, static_cast<WPARAM>(-1), 0);
        for (int32_t i = 0; i < encoders; ++i) PostMessage(window, WM_ENCODER_FINISHED, 0, -1);
        return 0;
    }
    job.watch = std::thread(WatchTranscode, window, std::move(decoder), encoders);
    return 0;
}

extern "C" TranscodeControl* GetEncodingStatus() {
    return g_Job.transcode();
}

extern "C" BOOL32 EncoderPassDone(int32_t) {
    Job& job = g_Job;
    if (!job.transcodeRunning) return 0;
    if (++job.encodersFinished < job.formatCount - 1) return 0;
    if (job.refeed.joinable()) job.refeed.join();
    // The watch ends once every child has ended (the decoder ends itself after the last frame).
    if (job.watch.joinable()) job.watch.join();
    for (int32_t i = 0; i < job.formatCount - 1; ++i) {
        EncoderSlot& encoder = job.encoders[i];
        if (encoder.process.pid) {
            encoder.exitStatus = WaitChild(encoder.process);
            NoteEncoderEnd(encoder.exitStatus);
        }
        encoder.jobBlock = {};
        job.videoRings[i] = {};
        job.audioRings[i] = {};
    }
    job.decoderBlock = {};
    job.transcodeBlock = {};
    job.tempAudio.Close();
    job.transcodeRunning = false;
    return 1;
}

extern "C" int32_t CancelRecording() {
    Job& job = g_Job;
    job.cancelled.store(1);
    NoteFailure(kRecordingCancelled);
    // The live encoder is taken out and killed under the lock, so the player thread no longer
    // reaps it; it is reaped after, since that wait serves messages sent to this thread.
    ChildProcess killed;
    {
        std::lock_guard lock(job.liveMutex);
        EncoderSlot& live = job.encoders[0];
        killed.pid = std::exchange(live.process.pid, 0);
        killed.pidfd = std::move(live.process.pidfd);
        if (killed.pid) ::kill(killed.pid, SIGKILL);
        if (EncoderJob* liveJob = live.job()) liveJob->m_hProcess = 0;
        live.jobBlock = {};
        if (VideoRingHeader* video = job.videoRings[0].header()) {
            Interlocked(video->m_SlotsInUse).exchange(0);
            Interlocked(video->m_EntriesPending).exchange(0);
            ipc::SetEvent(video->m_hFrameTaken);
        }
        if (AudioRingHeader* audio = job.audioRings[0].header()) {
            Interlocked(audio->m_BytesQueued).exchange(0);
            ipc::SetEvent(audio->m_hDataTaken);
        }
    }
    WaitChild(killed);
    // A path this short is no job folder; nothing is deleted then.
    const std::u16string_view folder = View(g_OutputPath);
    if (folder.size() < 10) return 0;
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(ToUtf8(folder)), error);
    return error ? 0 : 1;
}

extern "C" const char16_t* GetOutputFolder() {
    return g_OutputPath;
}

extern "C" int32_t GetRecordingResult() {
    return g_Job.result.load();
}

}  // namespace mervane
