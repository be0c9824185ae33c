// Decodes the video stream of a file into the feed plug-in's buffers: for every decoded frame,
// FeedGetBuffer, the picture written as I420 at the plug-in's size, then FeedSubmit.
#pragma once

#include <cstdint>
#include <string>

#include "framefeed/FrameFeed.h"
#include "tools/common/ChildLog.h"

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
}

namespace decoder_tool {

class PictureDecoder {
public:
    PictureDecoder(const FramefeedTable& feed, encoder_tools::ChildLog& log)
        : feed_(feed), log_(log) {}
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Decodes every frame of `path`'s video stream. On failure `error` says why.
    bool Run(const std::string& path, std::string* error);
    int64_t Pictures() const { return pictures_; }

private:
    bool Open(const std::string& path, std::string* error);
    // Sends a packet (null: flush) and delivers every frame the decoder returns.
    bool Decode(const AVPacket* packet, std::string* error);
    bool Deliver(const AVFrame* frame, std::string* error);

    const FramefeedTable& feed_;
    encoder_tools::ChildLog& log_;
    AVFormatContext* input_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* scaled_ = nullptr;  // conversion target for odd output sizes
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t pictures_ = 0;
};

}  // namespace decoder_tool
