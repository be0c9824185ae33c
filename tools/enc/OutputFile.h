// One output file: a container with one video and one audio stream, encoded with FFmpeg's
// libraries. Pictures arrive as I420 in the frame slot layout, one per frame; sound as 16-bit
// interleaved samples in any amounts. Packets are written interleaved by time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "tools/enc/CodecSettings.h"

extern "C" {
struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
}

namespace encoder_tools {

struct OutputSettings {
    std::string path;
    std::string formatName;  // container: "webm", "mp4", "ogg"
    std::string videoCodec;  // format table names: "libvpx", "libx264", "libtheora"
    std::string audioCodec;  // "libvorbis", "libfaac", "flac"
    int width = 0;
    int height = 0;
    int frameDurationNum = 0;  // one frame lasts num / den seconds
    int frameDurationDen = 0;
    int sampleRate = 0;
    int channels = 0;
    int audioBitRate = 0;
    Quality quality = Quality::kNormal;
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file and writes its header. On failure `error` says why.
    bool Open(const OutputSettings& settings, std::string* error);

    // Copies the picture; the caller's memory is not read again.
    bool StorePicture(const uint8_t* picture, std::string* error);
    // Encodes the last stored picture (black before the first) as the next frame.
    bool EncodePicture(std::string* error);
    // Encodes `count` sample frames of 16-bit interleaved sound.
    bool AddSamples(const uint8_t* pcm, int count, std::string* error);
    // Flushes the encoders and completes the file.
    bool Finish(std::string* error);

    int64_t FramesAdded() const { return framesAdded_; }
    int64_t SamplesAdded() const { return samplesAdded_; }
    int BytesPerSampleFrame() const { return 2 * settings_.channels; }

private:
    struct Output {
        AVStream* stream = nullptr;
        AVCodecContext* codec = nullptr;
        std::deque<AVPacket*> queue;  // encoded, waiting for the other stream
        bool finished = false;
    };

    bool OpenVideo(std::string* error);
    bool OpenAudio(std::string* error);
    bool EncodeQueuedSamples(bool final, std::string* error);
    // Sends a frame (null: flush) and queues every packet the encoder returns.
    bool Encode(Output& output, AVFrame* frame, std::string* error);
    // Writes queued packets in time order; without `all`, only while every unfinished stream has
    // one queued.
    bool WriteQueued(bool all, std::string* error);
    void Close();

    OutputSettings settings_;
    AVFormatContext* format_ = nullptr;
    Output video_;
    Output audio_;
    AVFrame* picture_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    int audioFrameSize_ = 0;
    bool shortLastFrame_ = false;
    bool headerWritten_ = false;
    int64_t framesAdded_ = 0;
    int64_t samplesAdded_ = 0;    // received
    int64_t samplesEncoded_ = 0;  // sent to the encoder
};

}  // namespace encoder_tools
