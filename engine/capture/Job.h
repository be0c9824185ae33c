// The conversion job: the formats it makes, the live encoder and its rings, the transcode pass,
// the output folder. One job per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/capture/Children.h"
#include "engine/platform/Mapping.h"
#include "engine/platform/Messages.h"
#include "engine/platform/UniqueFd.h"
#include "mervane/EncoderBlocks.h"
#include "mervane/Messages.h"
#include "mervane/Records.h"

namespace mervane {

struct FormatRow {
    const char16_t* name;
    const char16_t* extension;
    const char16_t* videoCodec;
    const char16_t* audioCodec;
};
extern const FormatRow kFormatTable[3];
// Formats are taken in this order; the first enabled one is encoded live.
inline constexpr int32_t kFormatOrder[3] = {1, 0, 2};

// A block shared with the encoder processes: a memory file that they inherit at the same number,
// and the engine's view of it. Both go with the owner.
struct SharedBlock {
    UniqueFd file;
    Mapping view;

    // A new file of `bytes` reading as zeros, mapped whole; false (and nothing held) on failure.
    bool Create(size_t bytes);
    int32_t Handle() const { return file.get(); }
};

struct VideoRing {
    SharedBlock block;
    UniqueFd frameReady;  // the events the header names
    UniqueFd frameTaken;
    bool holdsData = false;

    VideoRingHeader* header() const { return block.view.As<VideoRingHeader>(); }
    // The frame slots when this ring holds them, else null.
    uint8_t* slots() const {
        return holdsData && block.view ? block.view.data() + blocks::kVideoSlotsOffset : nullptr;
    }
};

struct AudioRing {
    SharedBlock block;
    UniqueFd dataReady;  // the events the header names
    UniqueFd dataTaken;
    bool holdsData = false;

    AudioRingHeader* header() const { return block.view.As<AudioRingHeader>(); }
    // The audio bytes when this ring holds them, else null.
    uint8_t* data() const {
        return holdsData && block.view ? block.view.data() + blocks::kAudioDataOffset : nullptr;
    }
};

struct EncoderSlot {
    SharedBlock jobBlock;
    ChildProcess process;
    int exitStatus = 0;  // as waitpid gives it, once ended

    EncoderJob* job() const { return jobBlock.view.As<EncoderJob>(); }
};

// How the last job ended (ordinal 77): RecordingResult in mervane/Messages.h.

// What one job holds. Everything in it is released by its owner, so a job is let go of by
// replacing this part whole.
struct JobResources {
    int32_t formatCount = 0;
    int32_t formats[3] = {};
    EncoderSlot encoders[2];
    VideoRing videoRings[2];
    AudioRing audioRings[2];
    UniqueFd tempAudio;  // the whole recorded sound when further formats follow
    int32_t width = 0;   // output size
    int32_t height = 0;
    int32_t framesRecorded = 0;

    // Transcode pass.
    SharedBlock transcodeBlock;
    SharedBlock decoderBlock;
    UniqueFd windowPipe;
    int32_t encodersFinished = 0;
    bool transcodeRunning = false;

    TranscodeControl* transcode() const { return transcodeBlock.view.As<TranscodeControl>(); }
    DecoderJob* decoder() const { return decoderBlock.view.As<DecoderJob>(); }
};

// The job, with the words other threads read while it runs (CancelRecording and
// GetRecordingResult come from the application's thread, failures also from the transcode
// watch) and the transcode pass's threads.
struct Job : JobResources {
    std::atomic<int32_t> cancelled{0};
    std::atomic<int32_t> result{kRecordingOk};
    // CancelRecording runs on the application's thread while the player thread records: this
    // orders the two around the live encoder's process and block (encoders[0]) and the release
    // of the live rings.
    std::mutex liveMutex;
    std::thread refeed;
    std::thread watch;

    // Starts afresh: waits for the threads of an earlier transcode pass, then releases
    // everything the earlier job still holds. Only while no player records.
    void Reset();
};

extern Job g_Job;
extern char16_t g_OutputPath[kPathUnits];

// Ring and encoder operations. A ring, an encoder's block or a whole job is released by
// replacing it with an empty one.
bool CreateVideoRing(VideoRing& ring, bool holdsData, int32_t width, int32_t height);
bool CreateAudioRing(AudioRing& ring, bool holdsData);
// Fills the encoder's job block and starts enc; a failed start is logged and leaves no process.
void StartEncoder(int32_t formatIndex, int32_t encoderIndex, int notifyWindow);
// End of the live pass: ends the streams (unless cancelled), waits for the live encoder, releases
// the live rings.
void FinishLiveEncoder();
// True while the live encoder can still take frames (started, not cancelled, not ended).
bool LiveEncoderAlive();

extern "C" BOOL32 HasPendingEncodes();
extern "C" int32_t StartEncoding(HWND window);
extern "C" TranscodeControl* GetEncodingStatus();
extern "C" BOOL32 EncoderPassDone(int32_t value);
extern "C" int32_t CancelRecording();
extern "C" const char16_t* GetOutputFolder();
extern "C" int32_t GetRecordingResult();

}  // namespace mervane
