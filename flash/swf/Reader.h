// Reading SWF files into the records of Types.h. Nothing here trusts the file: every length,
// count and offset is checked, problems are reported in Movie::errors, and whatever is valid is
// kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "flash/swf/Movie.h"

namespace flash::swf {

// The uncompressed body is capped at this size; longer files are cut (with an error).
constexpr size_t kMaxUncompressedSize = size_t{256} << 20;

struct ReadOptions {
    size_t maxUncompressedSize = kMaxUncompressedSize;
    // How deep DefineSprite may nest inside DefineSprite; deeper sprites are kept raw.
    int maxSpriteDepth = 8;
};

// Reads a whole file (FWS, CWS or ZWS). Never fails hard: see Movie::valid and Movie::errors.
Movie ReadMovie(std::span<const uint8_t> file, const ReadOptions& options = {});

// Reads the header and returns the uncompressed file (the 8-byte prefix included, with the
// signature rewritten to "FWS"). A truncated compressed body yields what inflated, with an error.
// Returns false, with errors, when the file is not a SWF.
bool DecompressMovie(std::span<const uint8_t> file, std::vector<uint8_t>& out,
                     std::vector<ReadError>& errors, const ReadOptions& options = {});

// Parses one tag body. `swfVersion` matters for a few records (clip event flag width). Errors are
// appended with `offset` as the tag's position; a body that cannot be parsed comes back as RawTag.
TagBody ReadTagBody(uint16_t code, std::span<const uint8_t> body, uint8_t swfVersion, size_t offset,
                    std::vector<ReadError>& errors, const ReadOptions& options = {});

// Parses a sequence of tags (a timeline: the file's body after the header, or a sprite's). Stops at
// the End tag or the end of data.
std::vector<Tag> ReadTags(std::span<const uint8_t> data, size_t baseOffset, uint8_t swfVersion,
                          std::vector<ReadError>& errors, const ReadOptions& options = {});

}  // namespace flash::swf
