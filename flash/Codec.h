// Owning pointers for the FFmpeg objects the player's decoders hold.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>

namespace flash {

// avcodec_free_context frees the context and nulls the pointer it is given; here that is the
// parameter copy, not the unique_ptr.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// As in CodecContextFree, av_frame_free clears only the local copy.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// av_parser_close takes the pointer itself rather than its address.
struct ParserFree {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserFree>;

}  // namespace flash
