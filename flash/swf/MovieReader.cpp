// File header, body decompression and the main timeline.
#include <algorithm>
#include <string>

#include "flash/swf/ByteReader.h"
#include "flash/swf/Compression.h"
#include "flash/swf/Reader.h"

namespace flash::swf {

std::string ReadError::ToString() const {
    std::string text = "offset " + std::to_string(offset);
    if (tagCode >= 0) {
        text += ", " + std::string(TagName(static_cast<uint16_t>(tagCode))) + " (code " +
                std::to_string(tagCode) + ")";
    }
    return text + ": " + message;
}

bool DecompressMovie(std::span<const uint8_t> file, std::vector<uint8_t>& out,
                     std::vector<ReadError>& errors, const ReadOptions& options) {
    out.clear();
    if (file.size() < 3 || file[1] != 'W' || file[2] != 'S' ||
        (file[0] != 'F' && file[0] != 'C' && file[0] != 'Z')) {
        errors.push_back({-1, 0, "not a SWF file (signature is not FWS, CWS or ZWS)"});
        return false;
    }
    if (file.size() < 8) {
        errors.push_back({-1, 0, "file ends inside the 8-byte header"});
        return false;
    }
    const uint32_t fileLength = uint32_t(file[4]) | uint32_t(file[5]) << 8 |
                                uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24;
    const size_t declaredBody = fileLength > 8 ? fileLength - 8 : 0;
    const size_t maxBody = options.maxUncompressedSize > 8 ? options.maxUncompressedSize - 8 : 0;
    std::vector<uint8_t> body;
    DecodeStatus status = DecodeStatus::Complete;
    size_t dataAt = 8;
    switch (file[0]) {
        case 'F': {
            auto rest = file.subspan(8);
            if (rest.size() > maxBody) {
                rest = rest.first(maxBody);
                status = DecodeStatus::TooLarge;
            }
            body.assign(rest.begin(), rest.end());
            break;
        }
        case 'C':
            status = InflateZlib(file.subspan(8), maxBody, body);
            break;
        case 'Z': {
            if (file.size() < 17) {
                errors.push_back({-1, 8, "LZMA header cut short"});
                return false;
            }
            const uint32_t packedLength = uint32_t(file[8]) | uint32_t(file[9]) << 8 |
                                          uint32_t(file[10]) << 16 | uint32_t(file[11]) << 24;
            dataAt = 17;
            auto data = file.subspan(17);
            if (packedLength < data.size()) data = data.first(packedLength);
            status = DecodeLzma(file.subspan(12, 5), data, declaredBody ? declaredBody : SIZE_MAX,
                                maxBody, body);
            break;
        }
    }
    switch (status) {
        case DecodeStatus::Complete:
            break;
        case DecodeStatus::Truncated:
        case DecodeStatus::Corrupt:
            // A stream cut right after the last byte of the movie (no checksum) is complete
            // enough.
            if (body.size() < declaredBody) {
                errors.push_back({-1, dataAt,
                                  std::string(DecodeStatusText(status)) + ": " +
                                      std::to_string(body.size()) + " of " +
                                      std::to_string(declaredBody) + " body bytes recovered"});
            }
            break;
        case DecodeStatus::TooLarge:
            errors.push_back({-1, dataAt,
                              "body larger than " + std::to_string(options.maxUncompressedSize) +
                                  " bytes; cut there"});
            break;
    }
    if (file[0] == 'F' && status == DecodeStatus::Complete && body.size() < declaredBody) {
        errors.push_back({-1, file.size(),
                          "file ends " + std::to_string(declaredBody - body.size()) +
                              " bytes before the length its header gives"});
    }
    out.reserve(8 + body.size());
    out.push_back('F');
    out.insert(out.end(), file.begin() + 1, file.begin() + 8);
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

Movie ReadMovie(std::span<const uint8_t> file, const ReadOptions& options) {
    Movie movie;
    std::vector<uint8_t> data;
    if (!DecompressMovie(file, data, movie.errors, options)) return movie;
    movie.uncompressedSize = data.size();
    FileHeader& h = movie.header;
    h.compression = file[0] == 'C'   ? Compression::Zlib
                    : file[0] == 'Z' ? Compression::Lzma
                                     : Compression::None;
    h.version = data[3];
    h.fileLength = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                   uint32_t(data[7]) << 24;
    ByteReader r(std::span<const uint8_t>(data).subspan(8));
    h.frameSize = r.Rect();
    h.frameRate = r.U16();
    h.frameCount = r.U16();
    if (!r.Ok()) {
        movie.errors.push_back({-1, 8, "movie header (frame size, rate, count) cut short"});
        return movie;
    }
    movie.valid = true;
    const size_t tagsAt = 8 + r.Position();
    movie.tags = ReadTags(std::span<const uint8_t>(data).subspan(tagsAt), tagsAt, h.version,
                          movie.errors, options);
    return movie;
}

bool UsesActionScript3(const Movie& movie) {
    return std::any_of(movie.tags.begin(), movie.tags.end(), [](const Tag& tag) {
        if (const auto* attributes = std::get_if<FileAttributes>(&tag.body)) {
            return attributes->actionScript3;
        }
        return std::holds_alternative<DoAbc>(tag.body);
    });
}

std::vector<Frame> SplitFrames(std::span<const Tag> tags) {
    std::vector<Frame> frames;
    Frame current;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (const auto* label = std::get_if<FrameLabel>(&tags[i].body)) {
            current.labels.push_back(*label);
        }
        if (std::holds_alternative<ShowFrame>(tags[i].body)) {
            current.tagEnd = i + 1;
            current.shown = true;
            frames.push_back(std::move(current));
            current = Frame{};
            current.tagBegin = i + 1;
        }
    }
    if (current.tagBegin < tags.size()) {
        current.tagEnd = tags.size();
        current.shown = false;
        frames.push_back(std::move(current));
    }
    return frames;
}

}  // namespace flash::swf
