// The conversion job: the formats it makes, the live encoder and its rings, the transcode pass,
// the output folder. One job per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/capture/Children.h"
#include "engine/platform/Messages.h"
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

struct VideoRing {
    int mapping = -1;
    size_t size = 0;
    VideoRingHeader* header = nullptr;
    uint8_t* slots = nullptr;  // the frame slots when this ring holds them
};

struct AudioRing {
    int mapping = -1;
    size_t size = 0;
    AudioRingHeader* header = nullptr;
    uint8_t* data = nullptr;  // the audio bytes when this ring holds them
};

struct EncoderSlot {
    int jobMapping = -1;
    EncoderJob* job = nullptr;
    ChildProcess process;
    int exitStatus = 0;  // as waitpid gives it, once ended
};

// How the last job ended (ordinal 77): RecordingResult in mervane/Messages.h.

struct Job {
    int32_t formatCount = 0;
    int32_t formats[3] = {};
    EncoderSlot encoders[2];
    VideoRing videoRings[2];
    AudioRing audioRings[2];
    int tempAudio = -1;  // the whole recorded sound when further formats follow
    int32_t width = 0;   // output size
    int32_t height = 0;
    std::atomic<int32_t> cancelled{0};
    std::atomic<int32_t> result{kRecordingOk};
    int32_t framesRecorded = 0;

    // Transcode pass.
    int transcodeMapping = -1;
    TranscodeControl* transcode = nullptr;
    int decoderMapping = -1;
    DecoderJob* decoder = nullptr;
    int windowPipe = -1;
    std::thread refeed;
    std::thread watch;
    int32_t encodersFinished = 0;
    bool transcodeRunning = false;
};

extern Job g_Job;
extern char16_t g_OutputPath[kPathUnits];

// Ring and encoder operations.
bool CreateVideoRing(VideoRing& ring, bool holdsData, int32_t width, int32_t height);
bool CreateAudioRing(AudioRing& ring, bool holdsData);
void ReleaseVideoRing(VideoRing& ring);
void ReleaseAudioRing(AudioRing& ring);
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
