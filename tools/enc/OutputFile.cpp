/*
 * Writes one video stream and one audio stream into a container file through FFmpeg. Open creates
 * the container, opens both encoders and writes the header. For each frame, StorePicture copies an
 * I420 slot into the owned frame and EncodePicture encodes it. AddSamples converts interleaved
 * 16-bit PCM into a FIFO and encodes whole encoder frames from it. Encode puts each stream's
 * packets in its own queue, and WriteQueued writes them in dts order. Finish flushes both encoders
 * and writes the trailer; Close, also run by the destructor, frees whatever was created.
 */
#include "tools/enc/OutputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/common/AvError.h"

namespace encoder_tools {
namespace {

// Options the encoder or muxer did not take are named, so a misspelt setting shows.
std::string Leftovers(AVDictionary* options) {
    std::string names;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // continues the walk. After avcodec_open2 only the options nobody consumed remain.
    while ((entry = av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (!names.empty()) names += ", ";
        names += entry->key;
    }
    return names;
}

// Copies the slot's I420 picture into `frame`. A slot's chroma planes are (W / 2) x (H / 2);
// the frame's are rounded up, so with an odd size the last column and row are repeated.
void CopyPicture(const uint8_t* picture, int width, int height, AVFrame* frame) {
    // The slot is laid out as the Y plane of `area` bytes, then U at `area`, then V at 5/4 of
    // `area`.
    const size_t area = size_t(width) * size_t(height);
    for (int y = 0; y < height; ++y) {
        // Rows are copied one at a time because the frame's linesize may be wider than the
        // picture.
        std::memcpy(frame->data[0] + size_t(y) * frame->linesize[0],
                    picture + size_t(y) * size_t(width), size_t(width));
    }
    const int slotWidth = width / 2;
    const int slotHeight = height / 2;
    const int frameWidth = (width + 1) / 2;
    const int frameHeight = (height + 1) / 2;
    // Example for a 5x3 picture: area is 15, the slot chroma is 2x1 and the frame chroma is 3x2.
    // Every frame row copies slot row 0, and column 2 repeats column 1.
    const uint8_t* planes[2] = {picture + area, picture + (5 * area) / 4};
    for (int p = 0; p < 2; ++p) {
        for (int y = 0; y < frameHeight; ++y) {
            uint8_t* row = frame->data[1 + p] + size_t(y) * frame->linesize[1 + p];
            // A picture one pixel wide or high has no chroma in its slot, so the frame's chroma is
            // filled with the neutral value 128.
            if (slotWidth == 0 || slotHeight == 0) {
                std::memset(row, 128, size_t(frameWidth));
                continue;
            }
            const int source = std::min(y, slotHeight - 1);
            std::memcpy(row, planes[p] + size_t(source) * size_t(slotWidth), size_t(slotWidth));
            if (frameWidth > slotWidth) row[slotWidth] = row[slotWidth - 1];
        }
    }
}

}  // namespace

OutputFile::~OutputFile() {
    Close();
}

void OutputFile::Close() {
    // The free functions null the pointers they are given, so a second Close, or the destructor
    // after a failed Open, frees nothing twice. Packets still queued and never written are dropped
    // here.
    for (Output* output : {&video_, &audio_}) {
        for (AVPacket* packet : output->queue) av_packet_free(&packet);
        output->queue.clear();
        avcodec_free_context(&output->codec);
    }
    av_frame_free(&picture_);
    swr_free(&resampler_);
    if (fifo_) av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    if (format_) {
        // The I/O context is closed only for formats that write a file; AVFMT_NOFILE formats never
        // had one opened here.
        if (format_->pb && !(format_->oformat->flags & AVFMT_NOFILE)) avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
}

bool OutputFile::Open(const OutputSettings& settings, std::string* error) {
    // The settings are stored before they are checked because OpenVideo, OpenAudio and the later
    // calls read settings_.
    settings_ = settings;
    if (settings.width <= 0 || settings.height <= 0 || settings.frameDurationNum <= 0 ||
        settings.frameDurationDen <= 0) {
        *error = "bad picture size or frame rate";
        return false;
    }
    // Only mono or stereo is accepted, at 8 to 192 kHz.
    if (settings.sampleRate < 8000 || settings.sampleRate > 192000 || settings.channels < 1 ||
        settings.channels > 2) {
        *error = "bad sound format " + std::to_string(settings.sampleRate) + " Hz, " +
                 std::to_string(settings.channels) + " channels";
        return false;
    }
    int rc = avformat_alloc_output_context2(&format_, nullptr, settings.formatName.c_str(),
                                            settings.path.c_str());
    if (rc < 0 || !format_) return Fail(error, "unknown container " + settings.formatName, rc);
    // Streams have to exist before the header is written. Video is added first, so it gets stream
    // index 0 and audio gets index 1.
    if (!OpenVideo(error) || !OpenAudio(error)) return false;

    // The encoders are opened before this point, so an unknown or rejected encoder fails before
    // any file is created.
    if (!(format_->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&format_->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) return Fail(error, "cannot create " + settings.path, rc);
    }
    AVDictionary* options = nullptr;
    if (settings.formatName == "mp4") {
        // The index at the front, so a browser can start playing before the whole file is in.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    if (settings.formatName == "ogg") {
        // Browsers refuse Ogg streams whose first timestamps are negative.
        format_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_MAKE_NON_NEGATIVE;
    }
    rc = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (rc < 0) return Fail(error, "cannot write the header of " + settings.path, rc);
    // Finish refuses to run unless this flag is set.
    headerWritten_ = true;
    return true;
}

bool OutputFile::OpenVideo(std::string* error) {
    const std::string name = LibraryEncoderName(settings_.videoCodec);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder || encoder->type != AVMEDIA_TYPE_VIDEO) {
        *error = "no video encoder " + settings_.videoCodec;
        return false;
    }
    // The 4:2:0 pictures given to x264 must have even dimensions, so odd sizes are rejected before
    // any stream is added.
    if (name == "libx264" && (settings_.width % 2 || settings_.height % 2)) {
        *error = "H.264 needs an even picture size, not " + std::to_string(settings_.width) + "x" +
                 std::to_string(settings_.height);
        return false;
    }
    video_.stream = avformat_new_stream(format_, nullptr);
    video_.codec = avcodec_alloc_context3(encoder);
    if (!video_.stream || !video_.codec) {
        *error = "out of memory";
        return false;
    }
    AVCodecContext* c = video_.codec;
    c->width = settings_.width;
    c->height = settings_.height;
    // The time base is one frame's duration, so pts counts frames. Example: with 1/25 the time
    // base is 1/25 and the frame rate is 25/1, and each pts step is 40 ms.
    c->time_base = AVRational{settings_.frameDurationNum, settings_.frameDurationDen};
    c->framerate = AVRational{settings_.frameDurationDen, settings_.frameDurationNum};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = AVRational{1, 1};
    // Containers that want codec setup data in their header need the encoder to produce it as
    // extradata.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // ApplyVideoSettings derives the key-frame distance and the VP8 bit-rate ceiling from the size
    // and time base, so those are set first.
    ApplyVideoSettings(name, settings_.quality, c, &options);
    int rc = avcodec_open2(c, encoder, &options);
    // The leftovers are read after the open so that any option the encoder ignored turns into an
    // error instead of being silently dropped.
    const std::string unused = Leftovers(options);
    av_dict_free(&options);
    if (rc < 0) return Fail(error, "cannot open the video encoder " + name, rc);
    if (!unused.empty()) {
        *error = "video encoder " + name + " did not take " + unused;
        return false;
    }
    // This is only a starting value; the muxer may replace it in avformat_write_header, which is
    // why Encode rescales every packet.
    video_.stream->time_base = c->time_base;
    video_.stream->avg_frame_rate = c->framerate;
    video_.stream->r_frame_rate = c->framerate;
    video_.stream->sample_aspect_ratio = c->sample_aspect_ratio;
    rc = avcodec_parameters_from_context(video_.stream->codecpar, c);
    if (rc < 0) return Fail(error, "video stream parameters", rc);

    picture_ = av_frame_alloc();
    if (!picture_) {
        *error = "out of memory";
        return false;
    }
    picture_->format = c->pix_fmt;
    picture_->width = c->width;
    picture_->height = c->height;
    // An alignment of 0 lets the library choose, so rows may be padded past the width.
    rc = av_frame_get_buffer(picture_, 0);
    if (rc < 0) return Fail(error, "picture buffer", rc);
    // Black until the first picture.
    for (int y = 0; y < c->height; ++y) {
        // 16 luma with 128 chroma is black in limited-range YUV.
        std::memset(picture_->data[0] + size_t(y) * picture_->linesize[0], 16, size_t(c->width));
    }
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < (c->height + 1) / 2; ++y) {
            std::memset(picture_->data[p] + size_t(y) * picture_->linesize[p], 128,
                        size_t((c->width + 1) / 2));
        }
    }
    return true;
}

bool OutputFile::OpenAudio(std::string* error) {
    const std::string name = LibraryEncoderName(settings_.audioCodec);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder || encoder->type != AVMEDIA_TYPE_AUDIO) {
        *error = "no audio encoder " + settings_.audioCodec;
        return false;
    }
    audio_.stream = avformat_new_stream(format_, nullptr);
    audio_.codec = avcodec_alloc_context3(encoder);
    if (!audio_.stream || !audio_.codec) {
        *error = "out of memory";
        return false;
    }
    AVCodecContext* c = audio_.codec;
    c->sample_rate = settings_.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings_.channels);
    // The encoder's first sample format; 16-bit when it takes that.
    c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16) c->sample_fmt = AV_SAMPLE_FMT_S16;
    }
    // A time base of one sample makes the audio pts a sample count.
    c->time_base = AVRational{1, settings_.sampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    ApplyAudioSettings(name, settings_.audioBitRate, c, &options);
    int rc = avcodec_open2(c, encoder, &options);
    const std::string unused = Leftovers(options);
    av_dict_free(&options);
    if (rc < 0) return Fail(error, "cannot open the audio encoder " + name, rc);
    if (!unused.empty()) {
        *error = "audio encoder " + name + " did not take " + unused;
        return false;
    }
    audio_.stream->time_base = c->time_base;
    rc = avcodec_parameters_from_context(audio_.stream->codecpar, c);
    if (rc < 0) return Fail(error, "audio stream parameters", rc);

    const bool variable = encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    // audioFrameSize_ is the number of samples handed to the encoder per frame. Encoders that take
    // any size, or that report no size, get 1024. shortLastFrame_ decides whether the final frame
    // may hold fewer samples.
    audioFrameSize_ = (variable || c->frame_size <= 0) ? 1024 : c->frame_size;
    shortLastFrame_ = variable || (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);

    AVChannelLayout input{};
    av_channel_layout_default(&input, settings_.channels);
    // The input is interleaved S16 at the same rate and channel count, so only the sample format
    // and the layout change.
    rc = swr_alloc_set_opts2(&resampler_, &c->ch_layout, c->sample_fmt, c->sample_rate, &input,
                             AV_SAMPLE_FMT_S16, settings_.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&input);
    // The assignment inside the condition makes rc carry whichever of the two calls failed.
    if (rc < 0 || (rc = swr_init(resampler_)) < 0) return Fail(error, "sample conversion", rc);
    // The FIFO starts with room for four encoder frames and grows when a write needs more.
    fifo_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, audioFrameSize_ * 4);
    if (!fifo_) {
        *error = "out of memory";
        return false;
    }
    return true;
}

bool OutputFile::StorePicture(const uint8_t* picture, std::string* error) {
    // The encoder may still hold the previous picture: write into a buffer of our own.
    int rc = av_frame_make_writable(picture_);
    if (rc < 0) return Fail(error, "picture buffer", rc);
    CopyPicture(picture, settings_.width, settings_.height, picture_);
    return true;
}

bool OutputFile::EncodePicture(std::string* error) {
    // The first picture gets pts 0. A repeated picture calls this again without StorePicture, so
    // it is encoded again with the next pts.
    picture_->pts = framesAdded_++;
    return Encode(video_, picture_, error);
}

bool OutputFile::AddSamples(const uint8_t* pcm, int count, std::string* error) {
    if (count <= 0) return true;
    uint8_t** converted = nullptr;
    // All planes share one allocation; it is freed through converted[0] and then the pointer
    // array.
    int rc =
        av_samples_alloc_array_and_samples(&converted, nullptr, audio_.codec->ch_layout.nb_channels,
                                           count, audio_.codec->sample_fmt, 0);
    if (rc < 0) return Fail(error, "sample buffer", rc);
    const uint8_t* in[1] = {pcm};
    rc = swr_convert(resampler_, converted, count, in, count);
    // A short FIFO write is reported as out of memory.
    if (rc >= 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), rc) < rc) {
        rc = AVERROR(ENOMEM);
    }
    av_freep(&converted[0]);
    av_freep(&converted);
    if (rc < 0) return Fail(error, "sample conversion", rc);
    // samplesAdded_ counts input samples. Main compares it against the frame count to decide which
    // stream to feed next.
    samplesAdded_ += count;
    return EncodeQueuedSamples(false, error);
}

bool OutputFile::EncodeQueuedSamples(bool final, std::string* error) {
    for (;;) {
        const int queued = av_audio_fifo_size(fifo_);
        // Without `final` the loop stops when less than a full frame is queued. Example: with 1024
        // per frame and 2500 queued, two frames are encoded and 452 samples wait for more input or
        // for Finish.
        if (queued == 0 || (queued < audioFrameSize_ && !final)) return true;
        const int take = std::min(queued, audioFrameSize_);
        AVFrame* frame = av_frame_alloc();
        if (!frame) {
            *error = "out of memory";
            return false;
        }
        // For the final 452 samples, an encoder that allows a short last frame gets 452 of them.
        // Any other encoder gets 1024, with silence after sample 452.
        frame->nb_samples = (take < audioFrameSize_ && !shortLastFrame_) ? audioFrameSize_ : take;
        frame->format = audio_.codec->sample_fmt;
        frame->sample_rate = audio_.codec->sample_rate;
        int rc = av_channel_layout_copy(&frame->ch_layout, &audio_.codec->ch_layout);
        if (rc >= 0) rc = av_frame_get_buffer(frame, 0);
        if (rc >= 0 && frame->nb_samples > take) {
            // An encoder that takes only whole frames gets the last one padded with silence.
            rc = av_samples_set_silence(frame->data, 0, frame->nb_samples,
                                        frame->ch_layout.nb_channels, audio_.codec->sample_fmt);
        }
        if (rc >= 0 &&
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), take) < take) {
            rc = AVERROR_BUG;
        }
        if (rc < 0) {
            av_frame_free(&frame);
            return Fail(error, "audio frame", rc);
        }
        // The pts continues the count of samples encoded, padding included, so audio timestamps
        // have no gaps.
        frame->pts = samplesEncoded_;
        samplesEncoded_ += frame->nb_samples;
        const bool ok = Encode(audio_, frame, error);
        av_frame_free(&frame);
        if (!ok) return false;
    }
}

bool OutputFile::Encode(Output& output, AVFrame* frame, std::string* error) {
    const bool isVideo = &output == &video_;
    // A null frame puts the encoder into flush mode. The loop then drains every packet the encoder
    // has ready.
    int rc = avcodec_send_frame(output.codec, frame);
    if (rc < 0) return Fail(error, isVideo ? "video encoding" : "audio encoding", rc);
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) {
            *error = "out of memory";
            return false;
        }
        rc = avcodec_receive_packet(output.codec, packet);
        // EAGAIN means the encoder needs more input, and EOF means a flushed encoder is empty; in
        // both cases the packets gathered so far are kept.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            av_packet_free(&packet);
            break;
        }
        if (rc < 0) {
            av_packet_free(&packet);
            return Fail(error, isVideo ? "video encoding" : "audio encoding", rc);
        }
        // x264 leaves durations at 0; the MP4 edit list would then drop the last frame.
        if (isVideo && packet->duration <= 0) packet->duration = 1;
        // Muxers choose their stream time bases in avformat_write_header.
        av_packet_rescale_ts(packet, output.codec->time_base, output.stream->time_base);
        packet->stream_index = output.stream->index;
        output.queue.push_back(packet);
    }
    // A flushed stream is marked finished, so WriteQueued stops holding the other stream back for
    // it.
    if (!frame) output.finished = true;
    return WriteQueued(false, error);
}

bool OutputFile::WriteQueued(bool all, std::string* error) {
    // A packet is written only while every unfinished stream has one queued, and each time the
    // front packet with the smaller dts goes first, so the file comes out interleaved. With `all`
    // set, empty queues are skipped instead.
    for (;;) {
        Output* next = nullptr;
        for (Output* output : {&video_, &audio_}) {
            if (output->queue.empty()) {
                // Example: the video queue is empty and video has not finished, so queued audio is
                // held until video packets arrive.
                if (!output->finished && !all) return true;  // wait for this stream to catch up
                continue;
            }
            if (!next) {
                next = output;
                continue;
            }
            const AVPacket* a = output->queue.front();
            const AVPacket* b = next->queue.front();
            // av_compare_ts compares the two dts values across their time bases. On a tie the
            // earlier candidate, video, is written first.
            if (av_compare_ts(a->dts, output->stream->time_base, b->dts, next->stream->time_base) <
                0) {
                next = output;
            }
        }
        if (!next) return true;
        AVPacket* packet = next->queue.front();
        next->queue.pop_front();
        // av_write_frame does not reorder packets and does not take ownership, so the order is
        // chosen above and the packet is freed here.
        const int rc = av_write_frame(format_, packet);
        av_packet_free(&packet);
        if (rc < 0) return Fail(error, "cannot write " + settings_.path, rc);
    }
}

bool OutputFile::Finish(std::string* error) {
    if (!headerWritten_) {
        *error = "the file was not opened";
        return false;
    }
    // Video is flushed first. Then the audio FIFO's remainder is encoded as a final frame and the
    // audio encoder is flushed, and only then are both queues emptied.
    if (!Encode(video_, nullptr, error)) return false;
    if (!EncodeQueuedSamples(true, error) || !Encode(audio_, nullptr, error)) return false;
    if (!WriteQueued(true, error)) return false;
    int rc = av_write_trailer(format_);
    if (rc < 0) return Fail(error, "cannot complete " + settings_.path, rc);
    if (format_->pb && !(format_->oformat->flags & AVFMT_NOFILE)) {
        // An earlier buffered write error recorded in pb is reported ahead of the result of
        // closing.
        rc = format_->pb->error;
        const int closed = avio_closep(&format_->pb);
        if (rc >= 0) rc = closed;
        if (rc < 0) return Fail(error, "cannot write " + settings_.path, rc);
    }
    return true;
}

}  // namespace encoder_tools
