#include "flash/display/Video.h"

#include <algorithm>

#include "flash/display/MoviePlayer.h"
#include "flash/video/VideoDecoder.h"

namespace flash::display {

VideoCharacter::VideoCharacter(const swf::DefineVideoStream& stream,
                               const std::vector<const swf::VideoFrame*>& frames)
    : Character(stream.id), stream_(stream) {
    packets_.reserve(frames.size());
    for (const swf::VideoFrame* frame : frames) {
        Packet packet;
        packet.frame = frame->frame;
        packet.keyframe = video::IsKeyframe(stream.codec, frame->data);
        packet.data = frame->data;
        packets_.push_back(std::move(packet));
    }
    std::stable_sort(packets_.begin(), packets_.end(),
                     [](const Packet& a, const Packet& b) { return a.frame < b.frame; });
    packets_.erase(std::unique(packets_.begin(), packets_.end(),
                               [](const Packet& a, const Packet& b) { return a.frame == b.frame; }),
                   packets_.end());
}

std::shared_ptr<DisplayObject> VideoCharacter::CreateInstance(MoviePlayer& player) const {
    return std::make_shared<VideoObject>(
        player, std::static_pointer_cast<const VideoCharacter>(shared_from_this()));
}

int VideoCharacter::PacketIndex(uint16_t frame) const {
    auto it = std::lower_bound(packets_.begin(), packets_.end(), frame,
                               [](const Packet& p, uint16_t f) { return p.frame < f; });
    if (it == packets_.end() || it->frame != frame) return -1;
    return static_cast<int>(it - packets_.begin());
}

void VideoCharacter::Report(MoviePlayer& player, const std::string& message) const {
    if (reported_.exchange(true)) return;
    player.Log("video " + std::to_string(Id()) + ": " + message);
}

VideoObject::VideoObject(MoviePlayer& player, std::shared_ptr<const VideoCharacter> character)
    : DisplayObject(player, character), video_(std::move(character)) {}

VideoObject::~VideoObject() = default;

void VideoObject::SetRatio(uint16_t ratio) {
    if (ratio == Ratio()) return;
    DisplayObject::SetRatio(ratio);
    MarkChanged();
}

bool VideoObject::ReplaceCharacter(CharacterPtr character) {
    auto video = std::dynamic_pointer_cast<const VideoCharacter>(character);
    if (!video) return false;
    if (video != video_) {
        video_ = std::move(video);
        SetCharacterRef(video_);
        ForgetPictures();
        decoder_.reset();
        decoderFailed_ = false;
        MarkChanged();
    }
    return true;
}

void VideoObject::ForgetPictures() {
    decodedIndex_ = -1;
    picture_ = nullptr;
}

render::BitmapPtr VideoObject::CurrentPicture() {
    const int target = video_->PacketIndex(Ratio());
    if (target < 0) {
        ForgetPictures();
        video_->Report(GetPlayer(), "no packet for frame " + std::to_string(Ratio()));
        return nullptr;
    }
    if (target == decodedIndex_) return picture_;
    if (decoderFailed_) return nullptr;
    const auto& stream = video_->Stream();
    std::string error;
    bool fresh = false;
    if (!decoder_) {
        fresh = true;
        decoder_ = video::VideoDecoder::Create(stream.codec, stream.deblocking, &error);
        if (!decoder_) {
            decoderFailed_ = true;
            video_->Report(GetPlayer(), error);
            return nullptr;
        }
    }
    const auto& packets = video_->Packets();
    int start = target;
    while (start > 0 && !packets[start].keyframe) --start;
    if (decodedIndex_ >= start && decodedIndex_ < target) {
        start = decodedIndex_ + 1;
    } else if (!fresh) {
        decoder_->Reset();
    }
    picture_ = nullptr;
    for (int i = start; i <= target; ++i) {
        error.clear();
        render::BitmapPtr picture = decoder_->Decode(packets[i].data, &error);
        if (!picture) {
            video_->Report(GetPlayer(),
                           "frame " + std::to_string(packets[i].frame) + ": " + error);
        }
        if (i == target) picture_ = std::move(picture);
    }
    decodedIndex_ = target;
    return picture_;
}

void VideoObject::Render(RenderContext& context, const WorldTransform& world) {
    const auto& stream = video_->Stream();
    if (stream.width == 0 || stream.height == 0) {
        video_->Report(GetPlayer(), "the stream has no size");
        return;
    }
    const render::BitmapPtr picture = CurrentPicture();
    if (!picture) return;
    const double sx = stream.width * 20.0 / picture->Width();
    const double sy = stream.height * 20.0 / picture->Height();
    context.renderer.DrawBitmap(picture, world.matrix * render::Matrix::Scale(sx, sy),
                                world.colorTransform, stream.smoothing);
}

render::Rect VideoObject::LocalBounds() const {
    const auto& stream = video_->Stream();
    return {0, 0, stream.width * 20.0, stream.height * 20.0};
}

}  // namespace flash::display
