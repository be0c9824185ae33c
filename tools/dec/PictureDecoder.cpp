/*
 * Turns the video stream of a file into pictures handed to the feed plug-in. Run asks the plug-in
 * for its picture size and opens the file and decoder through Open. It then reads packets and
 * passes those of the chosen stream to Decode, which drains each frame the decoder returns into
 * Deliver. Deliver fills the buffer from FeedGetBuffer, copying matching I420 frames directly and
 * converting the others with a cached swscale context, then calls FeedSubmit. The contexts, frames
 * and scaler are members freed together by the destructor, so an early return from Open or Deliver
 * needs no cleanup of its own.
 */
#include "tools/dec/PictureDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "tools/common/AvError.h"

namespace decoder_tool {

using encoder_tools::Fail;

// FFmpeg's free functions accept null, so this also holds after Open fails part way.
PictureDecoder::~PictureDecoder() {
    sws_freeContext(scaler_);
    av_frame_free(&scaled_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&input_);
}

bool PictureDecoder::Open(const std::string& path, std::string* error) {
    int rc = avformat_open_input(&input_, path.c_str(), nullptr, nullptr);
    if (rc < 0) return Fail(error, "cannot open", rc);
    rc = avformat_find_stream_info(input_, nullptr);
    if (rc < 0) return Fail(error, "cannot read the stream information", rc);
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return Fail(error, "no video stream to decode", stream_);
    codec_ = avcodec_alloc_context3(decoder);
    frame_ = av_frame_alloc();
    if (!codec_ || !frame_) return Fail(error, "decoder", AVERROR(ENOMEM));
    // Copies the stream's codec parameters, such as size and pixel format, into the context before
    // it is opened.
    rc = avcodec_parameters_to_context(codec_, input_->streams[stream_]->codecpar);
    if (rc < 0) return Fail(error, "decoder parameters", rc);
    // The two encoders fed from here share the machine: one decoding thread.
    codec_->thread_count = 1;
    rc = avcodec_open2(codec_, decoder, nullptr);
    if (rc < 0) return Fail(error, std::string("cannot open the decoder ") + decoder->name, rc);
    return true;
}

bool PictureDecoder::Run(const std::string& path, std::string* error) {
    int32_t format = 0;
    // Asked before the file is opened, so a plug-in without a size fails before any decoding.
    feed_.FeedGetFormat(&format, &width_, &height_);
    if (width_ <= 0 || height_ <= 0) {
        *error = "the feed plug-in gives no picture size";
        return false;
    }
    if (!Open(path, error)) return false;
    if (feed_.FeedCheckSize(0, width_, height_, width_, height_) != 0) {
        *error = "the feed plug-in refuses its own picture size";
        return false;
    }
    const AVCodecParameters* parameters = input_->streams[stream_]->codecpar;
    // A refused source size is only logged; Deliver chooses between copying and converting from
    // each frame's own size and format.
    if (feed_.FeedCheckSize(0, parameters->width, parameters->height, parameters->width,
                            parameters->height) != 0) {
        log_.Info("%s: %dx%d pictures converted to %dx%d", path.c_str(), parameters->width,
                  parameters->height, width_, height_);
    }

    AVPacket* packet = av_packet_alloc();
    if (!packet) return Fail(error, "packet", AVERROR(ENOMEM));
    bool ok = true;
    for (;;) {
        const int rc = av_read_frame(input_, packet);
        // AVERROR_EOF ends the file normally; any other negative code is a read error.
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            ok = Fail(error, "cannot read", rc);
            break;
        }
        // Packets of other streams, such as audio, are only released.
        if (packet->stream_index == stream_) ok = Decode(packet, error);
        // Unreferenced before ok is checked, so the packet's data is released on failure too.
        av_packet_unref(packet);
        if (!ok) break;
    }
    av_packet_free(&packet);
    // A null packet flushes the decoder, so frames it still holds are delivered; this is skipped
    // after a failure.
    return ok && Decode(nullptr, error);
}

bool PictureDecoder::Decode(const AVPacket* packet, std::string* error) {
    int rc = avcodec_send_packet(codec_, packet);
    if (rc < 0 && rc != AVERROR_EOF) return Fail(error, "cannot decode", rc);
    for (;;) {
        rc = avcodec_receive_frame(codec_, frame_);
        // EAGAIN asks for the next packet; EOF after the flush means every frame is out.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return Fail(error, "cannot decode", rc);
        const bool ok = Deliver(frame_, error);
        // Releases the frame's buffers so the next receive can reuse frame_.
        av_frame_unref(frame_);
        if (!ok) return false;
    }
}

bool PictureDecoder::Deliver(const AVFrame* frame, std::string* error) {
    uint8_t* planes[3] = {};
    int32_t strides[3] = {};
    feed_.FeedGetBuffer(planes, strides, 0, 0);
    // Chroma size rounds down: for a 321x241 picture the chroma planes are 160x120.
    const int chromaWidth = width_ / 2;
    const int chromaHeight = height_ / 2;
    if (frame->format == AV_PIX_FMT_YUV420P && frame->width == width_ && frame->height == height_) {
        av_image_copy_plane(planes[0], strides[0], frame->data[0], frame->linesize[0], width_,
                            height_);
        for (int p = 1; p < 3; ++p) {
            av_image_copy_plane(planes[p], strides[p], frame->data[p], frame->linesize[p],
                                chromaWidth, chromaHeight);
        }
    } else {
        // The cached context is reused while the source size and format stay the same, and is
        // rebuilt when they change.
        scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height,
                                       AVPixelFormat(frame->format), width_, height_,
                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler_) {
            *error = "cannot convert " + std::to_string(frame->width) + "x" +
                     std::to_string(frame->height) + " pictures";
            return false;
        }
        // With even sizes the converter's chroma planes match the slot's, so it writes straight
        // into the buffer.
        if (width_ % 2 == 0 && height_ % 2 == 0) {
            uint8_t* const target[4] = {planes[0], planes[1], planes[2], nullptr};
            const int targetStrides[4] = {strides[0], strides[1], strides[2], 0};
            sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, target,
                      targetStrides);
        } else {
            // The slot's chroma planes are (W / 2) x (H / 2), a pixel narrower and shorter
            // than the converter writes: convert aside and copy what fits.
            if (!scaled_) {
                // Allocated once at the fixed output size and kept, so later frames reuse it.
                scaled_ = av_frame_alloc();
                if (!scaled_) return Fail(error, "picture", AVERROR(ENOMEM));
                scaled_->format = AV_PIX_FMT_YUV420P;
                scaled_->width = width_;
                scaled_->height = height_;
                const int rc = av_frame_get_buffer(scaled_, 0);
                if (rc < 0) return Fail(error, "picture", rc);
            }
            sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, scaled_->data,
                      scaled_->linesize);
            av_image_copy_plane(planes[0], strides[0], scaled_->data[0], scaled_->linesize[0],
                                width_, height_);
            for (int p = 1; p < 3; ++p) {
                av_image_copy_plane(planes[p], strides[p], scaled_->data[p], scaled_->linesize[p],
                                    chromaWidth, chromaHeight);
            }
        }
    }
    // pictures_ counts only pictures handed to the plug-in.
    feed_.FeedSubmit(0, 0, 0, 0);
    ++pictures_;
    return true;
}

}  // namespace decoder_tool
