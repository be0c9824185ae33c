// Embedded video: DefineVideoStream characters with the VideoFrame packets of their stream, and
// the placed video objects that show them.
//
// A stream's packets are gathered from the whole movie (main timeline and sprites) by frame
// number. A placed video shows the packet whose frame number is its ratio: timelines made by
// Flash place the video with ratio 0 and move it with the next frame number each frame. Showing
// a frame decodes from the keyframe at or before it, or onwards from the picture shown last when
// that lies between; each object decodes on its own. The object covers the stream's width x height
// pixels from its origin, whatever size the pictures have.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "flash/display/Character.h"
#include "flash/display/DisplayObject.h"
#include "flash/swf/Types.h"

namespace flash::video {
class VideoDecoder;
}

namespace flash::display {

class VideoCharacter final : public Character {
public:
    struct Packet {
        uint16_t frame = 0;
        bool keyframe = false;
        std::vector<uint8_t> data;
    };

    // `frames` are the VideoFrame tags of this stream in file order; the first packet of a frame
    // number wins.
    VideoCharacter(const swf::DefineVideoStream& stream,
                   const std::vector<const swf::VideoFrame*>& frames);
    CharacterKind Kind() const override { return CharacterKind::Video; }
    std::shared_ptr<DisplayObject> CreateInstance(MoviePlayer& player) const override;

    const swf::DefineVideoStream& Stream() const { return stream_; }
    // Sorted by frame number.
    const std::vector<Packet>& Packets() const { return packets_; }
    // The index in Packets() of a frame's packet, or -1.
    int PacketIndex(uint16_t frame) const;

    // Logs a problem of this stream the first time one occurs (a bad stream would otherwise
    // repeat its message every frame of every instance).
    void Report(MoviePlayer& player, const std::string& message) const;

private:
    swf::DefineVideoStream stream_;
    std::vector<Packet> packets_;
    mutable std::atomic<bool> reported_{false};
};

class VideoObject final : public DisplayObject {
public:
    VideoObject(MoviePlayer& player, std::shared_ptr<const VideoCharacter> character);
    ~VideoObject() override;

    void Render(RenderContext& context, const WorldTransform& world) override;
    render::Rect LocalBounds() const override;
    bool ReplaceCharacter(CharacterPtr character) override;
    void SetRatio(uint16_t ratio) override;

    // The picture of the frame the ratio selects (decoding as needed); null when that frame has
    // no packet or does not decode.
    render::BitmapPtr CurrentPicture();

private:
    void ForgetPictures();

    std::shared_ptr<const VideoCharacter> video_;
    std::unique_ptr<video::VideoDecoder> decoder_;
    bool decoderFailed_ = false;
    int decodedIndex_ = -1;  // the packet last decoded, -1 for none
    render::BitmapPtr picture_;
};

}  // namespace flash::display
