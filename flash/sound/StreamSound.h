// A timeline's stream sound: the encoding its SoundStreamHead gives and the SoundStreamBlock of
// each frame that has one. Playback starts at a frame's block and decodes block after block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "flash/sound/SoundDecoder.h"
#include "flash/swf/Types.h"

namespace flash::sound {

class StreamSound {
public:
    struct Block {
        uint32_t frame = 0;              // 1-based frame of the timeline
        std::span<const uint8_t> data;   // the sound data (MP3: without its two counts)
        uint32_t seekSamples = 0;        // MP3: source samples before this frame's sound starts
    };

    // `blocks` in frame order, one per frame at most. The blocks' bytes belong to the movie and
    // must outlive every voice that plays them.
    StreamSound(const swf::SoundStreamHead& head, std::vector<Block> blocks);

    const SoundEncoding& Encoding() const { return encoding_; }
    const std::vector<Block>& Blocks() const { return blocks_; }
    // The index of a frame's block.
    std::optional<size_t> BlockOfFrame(uint32_t frame) const;

    // Reads a SoundStreamBlock's data: MP3 blocks lead with SampleCount and SeekSamples.
    static Block ReadBlock(uint8_t format, uint32_t frame, std::span<const uint8_t> data);

private:
    SoundEncoding encoding_;
    std::vector<Block> blocks_;
};

}  // namespace flash::sound
