// A parsed SWF movie: header, the main timeline's tags in file order, and the problems met while
// reading. Frames are views over a tag list (the main timeline's or a sprite's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/swf/Types.h"

namespace flash::swf {

// One problem found while reading: a malformed tag (skipped or kept raw), a truncated body, a bad
// header. `offset` is in the uncompressed file; `tagCode` is -1 when no tag is concerned.
struct ReadError {
    int tagCode = -1;
    size_t offset = 0;
    std::string message;
    std::string ToString() const;
};

struct Movie {
    // False when the file is not a readable SWF at all (bad signature, header cut short, unknown
    // compression); `errors` then says why and `tags` is empty.
    bool valid = false;
    FileHeader header;
    std::vector<Tag> tags;  // the main timeline, End excluded; sprites nest their own
    std::vector<ReadError> errors;
    // The uncompressed size actually available (header included); smaller than
    // header.fileLength when the file is cut short.
    size_t uncompressedSize = 0;
    bool Clean() const { return valid && errors.empty(); }
};

// True when the movie's scripts are ActionScript 3: its FileAttributes sets the flag, or it
// carries DoABC code (either form).
bool UsesActionScript3(const Movie& movie);

// One frame of a timeline: the tags from after the previous ShowFrame up to and including this
// frame's ShowFrame. `tagEnd` is one past the ShowFrame (or the end of the list for a last frame
// without ShowFrame, `shown` false).
struct Frame {
    size_t tagBegin = 0;
    size_t tagEnd = 0;
    bool shown = true;
    std::vector<FrameLabel> labels;
};

// Splits a timeline's tags into frames. Tags after the last ShowFrame form a final frame with
// `shown` false (omitted when there are none).
std::vector<Frame> SplitFrames(std::span<const Tag> tags);

// The frame that `tags[frame.tagBegin .. frame.tagEnd)` covers, as a span.
inline std::span<const Tag> FrameTags(std::span<const Tag> tags, const Frame& frame) {
    return tags.subspan(frame.tagBegin, frame.tagEnd - frame.tagBegin);
}

}  // namespace flash::swf
