// The engine's side of the encoder processes, played by the tests: rings and job blocks made and
// filled the way the engine makes them, the producer steps, children started with only their
// handles inherited, window records read from a pipe, and facts about the files written.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mervane/EncoderBlocks.h"

namespace encoder_harness {

// The format table: webm = 0, mp4 = 1, ogg = 2.
struct FormatRow {
    const char* name;
    const char* extension;
    const char* videoCodec;
    const char* audioCodec;
};
extern const FormatRow kFormatTable[3];
inline constexpr int kWebM = 0;
inline constexpr int kMP4 = 1;
inline constexpr int kOgg = 2;

// An inheritable mapping, mapped whole, zeroed.
class SharedBlock {
public:
    explicit SharedBlock(size_t size);
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    int Handle() const { return handle_; }
    uint8_t* Bytes() const { return bytes_; }
    size_t Size() const { return size_; }
    template <typename T>
    T& As() const {
        return *reinterpret_cast<T*>(bytes_);
    }

private:
    int handle_ = -1;
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

class VideoRing {
public:
    VideoRing(int width, int height, bool holdsData);
    ~VideoRing();
    VideoRing(const VideoRing&) = delete;
    VideoRing& operator=(const VideoRing&) = delete;

    int Handle() const { return block_.Handle(); }
    VideoRingHeader& Header() const { return block_.As<VideoRingHeader>(); }
    uint8_t* Slots() const { return block_.Bytes() + mervane::blocks::kVideoSlotsOffset; }
    size_t MappingSize() const { return block_.Size(); }
    std::vector<int> Descriptors() const;

    // Producer steps; PutFrame and RepeatFrame first wait on m_hFrameTaken for room.
    void PutFrame(const std::vector<uint8_t>& picture);
    void RepeatFrame();
    void EndVideo();

private:
    int width_;
    int height_;
    SharedBlock block_;
    int slot_ = -1;
    int counter_ = 0;
};

class AudioRing {
public:
    explicit AudioRing(bool holdsData);
    ~AudioRing();
    AudioRing(const AudioRing&) = delete;
    AudioRing& operator=(const AudioRing&) = delete;

    int Handle() const { return block_.Handle(); }
    AudioRingHeader& Header() const { return block_.As<AudioRingHeader>(); }
    uint8_t* Data() const { return block_.Bytes() + mervane::blocks::kAudioDataOffset; }
    std::vector<int> Descriptors() const;

    // Copies at stream position p (wrapping) after waiting for room, then queues the bytes.
    void PutAudio(const uint8_t* bytes, size_t n);
    // Counts n more bytes queued and signals the encoder (the refeed thread's step).
    void Queue(size_t n);
    // Waits on m_hDataTaken while more than `limit` bytes are queued.
    void WaitQueuedAtMost(int32_t limit);
    void EndAudio();

private:
    SharedBlock block_;
    uint32_t position_ = 0;
};

struct EncoderJobSettings {
    int format = kWebM;
    int width = 160;
    int height = 120;
    int rateNum = 25;  // frame rate num / den
    int rateDen = 1;
    std::string outputFile;
    int logFile = 0;
    int notifyWindow = 0;
    int index = 0;
};

// An EncoderJob filled as the engine fills it. With `videoData` / `audioData` the block names
// those rings' mappings for the frames and the sound (transcode encoder 1).
class EncoderJobBlock {
public:
    EncoderJobBlock(const EncoderJobSettings& settings, const VideoRing& video,
                    const AudioRing& audio, const VideoRing* videoData = nullptr,
                    const AudioRing* audioData = nullptr);
    int Handle() const { return block_.Handle(); }
    EncoderJob& Job() const { return block_.As<EncoderJob>(); }

private:
    SharedBlock block_;
};

// A window that lives in another process: the children write records to the pipe's write end.
class WindowPipe {
public:
    WindowPipe();
    ~WindowPipe();
    int WriteEnd() const { return write_; }
    // Closes the test's write end and reads every record until all writers are gone.
    std::vector<MervaneWindowRecord> ReadAllAfterClose();
    // True when a record can be read now.
    bool HasRecord() const;
    // Reads one record, waiting for it.
    bool ReadOne(MervaneWindowRecord* record);

private:
    int read_ = -1;
    int write_ = -1;
};

// A file for the children's log lines.
class LogFile {
public:
    explicit LogFile(const std::string& path);
    ~LogFile();
    int Descriptor() const { return fd_; }
    std::string Text() const;

private:
    std::string path_;
    int fd_ = -1;
};

// Starts `program argument` with only `keep` (and 0, 1, 2) inherited; the child dies with the
// test process. -1 on failure.
pid_t SpawnChild(const std::string& program, const std::string& argument,
                 const std::vector<int>& keep);
// Waits for the child; its exit code, or -1 when it did not exit normally.
int WaitChild(pid_t child);

// Reads one pending signal of `event` if there is one; true when there was.
bool TakeSignal(int event);
bool IsSignalled(int event);
void PauseBriefly();

// Waits until the other side has read the pending signal of `event` (proof that it looked at
// the counters and went back to waiting), or until `gone` turns true. True when it was read.
template <typename Gone>
bool WaitSignalTaken(int event, Gone gone) {
    while (IsSignalled(event)) {
        if (gone()) return false;
        PauseBriefly();
    }
    return true;
}

// Picture n of the test movies: flat luma 40 + 5 * (n % 32), neutral chroma, I420 W x H in the
// frame slot layout.
std::vector<uint8_t> MakePicture(int width, int height, int n);
int PictureLuma(int n);
// `count` sample frames of a 440 Hz stereo tone starting at sample `first`, 16-bit LE.
std::vector<uint8_t> MakeSound(int64_t first, int64_t count);
// Samples of frame n at 44100 Hz so that frames and sound have the same length.
int64_t SamplesBefore(int64_t frames, int rateNum, int rateDen);

// Plays the live producer for one enc process: `entries` frames where repeats[n] queues entry n
// as a repetition of the entry before; the matching sound after each frame. Returns enc's exit
// code. The rings' counters are returned in `video` / `audio` for inspection.
struct LiveRun {
    int exitCode = -1;
    VideoRingHeader video{};
    AudioRingHeader audio{};
    std::string log;
};
using PictureMaker = std::vector<uint8_t> (*)(int width, int height, int n);
LiveRun RunLiveEncoder(const EncoderJobSettings& settings, const std::vector<bool>& repeats,
                       PictureMaker picture = &MakePicture);

// What ffprobe and ffmpeg find in a file.
struct StreamFacts {
    std::string codec;
    int width = 0;
    int height = 0;
    std::string frameRate;  // r_frame_rate, "25/1"
    double startTime = -1;
    int64_t frames = 0;    // decoded pictures
    int64_t samples = 0;   // decoded sample frames
    double firstTime = 0;  // earliest decoded frame time
    double endTime = 0;    // latest decoded frame time plus its duration
};
struct FileFacts {
    bool probed = false;
    std::string format;
    double startTime = -1;
    StreamFacts video;
    StreamFacts audio;
    std::string probeErrors;
};
FileFacts Probe(const std::string& path);
// Decodes every stream with ffmpeg; true when it reports no error. `messages` gets its errors.
bool DecodesCleanly(const std::string& path, std::string* messages);
// The mean luma shown at each of `frames` frame times (n x frameDuration seconds): that of the
// last decoded picture whose time is not after it. Empty when the pictures cannot be read.
std::vector<double> LumaAtFrames(const std::string& path, int width, int height,
                                 double frameDuration, int frames);

std::string FindProgram(const std::string& name);

}  // namespace encoder_harness
