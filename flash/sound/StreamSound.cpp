#include "flash/sound/StreamSound.h"

#include <algorithm>

namespace flash::sound {

StreamSound::StreamSound(const swf::SoundStreamHead& head, std::vector<Block> blocks)
    : encoding_{head.format, head.streamRate, head.stream16Bit, head.streamStereo},
      blocks_(std::move(blocks)) {}

std::optional<size_t> StreamSound::BlockOfFrame(uint32_t frame) const {
    auto it = std::lower_bound(blocks_.begin(), blocks_.end(), frame,
                               [](const Block& block, uint32_t f) { return block.frame < f; });
    if (it == blocks_.end() || it->frame != frame) return std::nullopt;
    return size_t(it - blocks_.begin());
}

StreamSound::Block StreamSound::ReadBlock(uint8_t format, uint32_t frame,
                                          std::span<const uint8_t> data) {
    Block block;
    block.frame = frame;
    if (format == swf::SoundFormat::Mp3) {
        if (data.size() < 4) return block;
        const int16_t seek = static_cast<int16_t>(data[2] | (data[3] << 8));
        block.seekSamples = seek > 0 ? uint32_t(seek) : 0;
        data = data.subspan(4);
    }
    block.data = data;
    return block;
}

}  // namespace flash::sound
