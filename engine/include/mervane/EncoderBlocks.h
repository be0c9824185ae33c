// The blocks the engine shares with its encoder processes (enc, dec and the feed plug-in inside
// dec): their layouts are a contract between separately built programs. Handles are file
// descriptors inherited by the children at the same numbers, stored as 32-bit integers; mappings
// are memfd files mapped whole and shared; events are eventfd descriptors (set: write 1; wait:
// poll, then read, which resets); a window handle that crosses into a child is the write end of a
// pipe carrying MervaneWindowRecord records. Counters are changed with interlocked operations on
// the mapped words.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mervane/Messages.h"

extern "C" {

struct EncoderJob {
    uint8_t zero0[8];
    char16_t m_OutputFile[256];  // "<output folder>/video.<extension>"
    char16_t m_FormatName[64];   // "webm", "mp4", "ogg"
    uint8_t zero1[128];
    char16_t m_VideoCodec[64];  // "libvpx", "libx264", "libtheora"
    int32_t zero2[2];
    int32_t m_TimeBaseNum;  // frame duration = m_TimeBaseNum / m_TimeBaseDen seconds
    int32_t m_TimeBaseDen;
    int32_t m_Width;
    int32_t m_Height;
    uint8_t zero3[12];
    char16_t m_AudioCodec[64];  // "libvorbis", "libfaac", "flac"
    int32_t m_AudioBitRate;     // 96000
    int32_t m_SampleRate;       // 44100
    int32_t m_Channels;         // 2
    uint8_t zero4[8];
    int32_t m_hVideoRing;       // this encoder's VideoRing mapping
    int32_t m_hVideoData;       // mapping holding the frame slots; 0: m_hVideoRing itself
    int32_t m_VideoDataOffset;  // offset of the slots in m_hVideoData (1056); 0 with it 0
    int32_t m_hAudioRing;       // this encoder's AudioRing mapping
    int32_t m_hAudioData;       // mapping holding the audio bytes; 0: m_hAudioRing itself
    int32_t m_AudioDataOffset;  // offset of the bytes in m_hAudioData (32); 0 with it 0
    int32_t m_AudioRingSize;    // 0x2000000
    int32_t m_hLogFile;         // the engine log, 0 when none
    int32_t m_hNotifyWnd;       // window (pipe) told when finished; 0 for the live encoder
    int32_t m_NotifyMsg;        // 1026, WM_ENCODER_FINISHED
    int32_t m_Index;            // 0 live; 0 or 1 in the transcode pass
    int32_t m_hSelf;            // this block's own mapping (the command-line argument)
    int32_t m_hProcess;         // engine side only: the started process's id, 0 if none
};

struct VideoRingHeader {
    int32_t m_SlotsInUse;      // slots holding a frame not yet released; 16 = none free
    int32_t m_EntriesPending;  // queue entries not yet consumed; 1024 = queue full
    int32_t m_bEndOfStream;    // 1 when no further entry will come
    int32_t m_hFrameReady;     // event, producer to encoder
    int32_t m_hFrameTaken;     // event, encoder to producer
    uint8_t zero0[12];
    uint8_t m_SlotQueue[1024];  // entry n & 1023: the slot (0..15) of the n-th frame
};

struct AudioRingHeader {
    int32_t m_BytesQueued;   // written and not yet consumed
    int32_t m_bEndOfStream;  // 1 when no further byte will come
    int32_t m_hDataReady;    // event, producer to encoder
    int32_t m_hDataTaken;    // event, encoder to producer
    uint8_t zero0[16];
};

struct TranscodeControl {
    int32_t m_cEncoders;  // transcode encoders: 1 or 2
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_hVideoStream[4];  // VideoRing mappings of encoders 0 and 1; slots 2, 3 are 0
    int32_t m_hwndMessage;      // encoding window (pipe): WM_TRANSCODE_DONE
    int32_t m_FrameCount;       // frames the live pass recorded
    int32_t m_CurrentFrame;     // frames handed to the transcode encoders (the plug-in writes it)
};

struct DecoderJob {
    char m_SourceFile[260];  // the live output, "<output folder>/video.<extension>"
    int32_t m_hLogFile;
    int32_t zero0[3];
    char16_t m_PluginFile[260];  // "<app folder>/libframefeed.so"
    int32_t m_hTranscodeControl;
};

// One window message sent by a child through its pipe.
struct MervaneWindowRecord {
    uint32_t message;
    uint32_t reserved;
    uint64_t wParam;
    int64_t lParam;
};

}  // extern "C"

namespace mervane::blocks {

inline constexpr int32_t kSlotCount = 16;
inline constexpr int32_t kQueueEntries = 1024;
inline constexpr int32_t kVideoRingHeaderSize = 1088;  // header and 32 spare bytes
inline constexpr int32_t kVideoSlotsOffset = 1056;
inline constexpr int32_t kAudioRingSize = 0x2000000;
inline constexpr int32_t kAudioRingMask = kAudioRingSize - 1;
inline constexpr int32_t kAudioHeaderSize = 64;
inline constexpr int32_t kAudioDataOffset = 32;
inline constexpr uint32_t kAudioRingMappingSize = 0x2010040;
using ::mervane::WM_ENCODER_FINISHED;
using ::mervane::WM_TRANSCODE_DONE;

// Bytes of one I420 frame slot and of a video ring that holds the 16 slots.
inline constexpr uint32_t FrameSlotSize(int32_t width, int32_t height) {
    return uint32_t(width) * uint32_t(height) * 3 / 2;
}
inline constexpr uint32_t VideoRingSize(int32_t width, int32_t height) {
    return uint32_t(width) * uint32_t(height) * 48 / 2 + kVideoRingHeaderSize;
}

}  // namespace mervane::blocks

static_assert(sizeof(EncoderJob) == 1140);
static_assert(offsetof(EncoderJob, m_OutputFile) == 8);
static_assert(offsetof(EncoderJob, m_FormatName) == 520);
static_assert(offsetof(EncoderJob, m_VideoCodec) == 776);
static_assert(offsetof(EncoderJob, m_TimeBaseNum) == 912);
static_assert(offsetof(EncoderJob, m_Height) == 924);
static_assert(offsetof(EncoderJob, m_AudioCodec) == 940);
static_assert(offsetof(EncoderJob, m_AudioBitRate) == 1068);
static_assert(offsetof(EncoderJob, m_Channels) == 1076);
static_assert(offsetof(EncoderJob, m_hVideoRing) == 1088);
static_assert(offsetof(EncoderJob, m_AudioRingSize) == 1112);
static_assert(offsetof(EncoderJob, m_hLogFile) == 1116);
static_assert(offsetof(EncoderJob, m_hNotifyWnd) == 1120);
static_assert(offsetof(EncoderJob, m_Index) == 1128);
static_assert(offsetof(EncoderJob, m_hSelf) == 1132);
static_assert(offsetof(EncoderJob, m_hProcess) == 1136);
static_assert(sizeof(VideoRingHeader) == 1056);
static_assert(offsetof(VideoRingHeader, m_hFrameTaken) == 16);
static_assert(offsetof(VideoRingHeader, m_SlotQueue) == 32);
static_assert(sizeof(AudioRingHeader) == 32);
static_assert(offsetof(AudioRingHeader, m_hDataTaken) == 12);
static_assert(sizeof(TranscodeControl) == 40);
static_assert(offsetof(TranscodeControl, m_hVideoStream) == 12);
static_assert(offsetof(TranscodeControl, m_hwndMessage) == 28);
static_assert(offsetof(TranscodeControl, m_CurrentFrame) == 36);
static_assert(sizeof(DecoderJob) == 800);
static_assert(offsetof(DecoderJob, m_hLogFile) == 260);
static_assert(offsetof(DecoderJob, m_PluginFile) == 276);
static_assert(offsetof(DecoderJob, m_hTranscodeControl) == 796);
static_assert(sizeof(MervaneWindowRecord) == 24);
static_assert(mervane::blocks::VideoRingSize(640, 480) == 7373888);
static_assert(mervane::blocks::FrameSlotSize(640, 480) == 460800);
