#include "flash/swf/Compression.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace flash::swf {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Feeds at most uInt-sized pieces to zlib, whose counters are 32-bit.
uInt ClampToUInt(size_t n) {
    return static_cast<uInt>(std::min<size_t>(n, std::numeric_limits<uInt>::max()));
}

}  // namespace

const char* DecodeStatusText(DecodeStatus status) {
    switch (status) {
        case DecodeStatus::Complete:
            return "complete";
        case DecodeStatus::Truncated:
            return "compressed data ends early";
        case DecodeStatus::Corrupt:
            return "compressed data is corrupt";
        case DecodeStatus::TooLarge:
            return "uncompressed data exceeds the size limit";
    }
    return "unknown";
}

DecodeStatus InflateZlib(std::span<const uint8_t> input, size_t maxOutput,
                         std::vector<uint8_t>& out) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return DecodeStatus::Corrupt;
    size_t consumed = 0;
    DecodeStatus status = DecodeStatus::Truncated;
    for (;;) {
        if (zs.avail_in == 0 && consumed < input.size()) {
            zs.next_in = const_cast<Bytef*>(input.data() + consumed);
            zs.avail_in = ClampToUInt(input.size() - consumed);
            consumed += zs.avail_in;
        }
        if (out.size() >= maxOutput) {
            status = DecodeStatus::TooLarge;
            break;
        }
        const size_t before = out.size();
        const size_t room = std::min(kChunk, maxOutput - before);
        out.resize(before + room);
        zs.next_out = out.data() + before;
        zs.avail_out = static_cast<uInt>(room);
        const uInt availInBefore = zs.avail_in;
        int rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(before + (room - zs.avail_out));
        if (rc == Z_STREAM_END) {
            status = DecodeStatus::Complete;
            break;
        }
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR) {
            status = DecodeStatus::Corrupt;
            break;
        }
        const bool progressed = out.size() != before || zs.avail_in != availInBefore;
        if (!progressed && zs.avail_in == 0 && consumed >= input.size()) {
            status = DecodeStatus::Truncated;
            break;
        }
        if (!progressed && rc == Z_BUF_ERROR && zs.avail_out != 0) {
            status = DecodeStatus::Truncated;
            break;
        }
    }
    inflateEnd(&zs);
    if (status == DecodeStatus::TooLarge) out.resize(maxOutput);
    return status;
}

namespace {

// Decodes with the dictionary cut to `dictionaryLimit` bytes: data that refers further back than
// that reports Corrupt.
DecodeStatus DecodeLzmaWithDictionary(std::span<const uint8_t> properties,
                                      std::span<const uint8_t> input, size_t expectedSize,
                                      size_t maxOutput, size_t dictionaryLimit,
                                      std::vector<uint8_t>& out) {
    out.clear();
    if (properties.size() != 5) return DecodeStatus::Corrupt;
    // The .lzma ("alone") header: the 5 property bytes and the 64-bit uncompressed size
    // (all ones for unknown).
    uint8_t header[13];
    std::copy(properties.begin(), properties.end(), header);
    const uint64_t size = expectedSize == SIZE_MAX ? UINT64_MAX : uint64_t(expectedSize);
    for (int i = 0; i < 8; ++i) header[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    uint32_t dictionary = uint32_t(header[1]) | uint32_t(header[2]) << 8 |
                          uint32_t(header[3]) << 16 | uint32_t(header[4]) << 24;
    const uint32_t needed = static_cast<uint32_t>(
        std::clamp<size_t>(dictionaryLimit, 4096, std::numeric_limits<uint32_t>::max()));
    if (dictionary > needed) dictionary = needed;
    for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<uint8_t>(dictionary >> (8 * i));

    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&ls, UINT64_MAX) != LZMA_OK) return DecodeStatus::Corrupt;
    DecodeStatus status = DecodeStatus::Truncated;
    // The header first, then the data; LZMA_FINISH only once all input has been given.
    std::span<const uint8_t> pieces[2] = {std::span<const uint8_t>(header, 13), input};
    int piece = 0;
    ls.next_in = pieces[0].data();
    ls.avail_in = pieces[0].size();
    for (;;) {
        if (ls.avail_in == 0 && piece == 0) {
            piece = 1;
            ls.next_in = pieces[1].data();
            ls.avail_in = pieces[1].size();
        }
        if (out.size() >= maxOutput) {
            status = DecodeStatus::TooLarge;
            break;
        }
        const size_t before = out.size();
        const size_t room = std::min(kChunk, maxOutput - before);
        out.resize(before + room);
        ls.next_out = out.data() + before;
        ls.avail_out = room;
        const size_t availInBefore = ls.avail_in;
        lzma_ret rc = lzma_code(&ls, piece == 1 && ls.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        out.resize(before + (room - ls.avail_out));
        if (rc == LZMA_STREAM_END) {
            status = DecodeStatus::Complete;
            break;
        }
        if (rc == LZMA_BUF_ERROR) {
            status = DecodeStatus::Truncated;
            break;
        }
        if (rc != LZMA_OK) {
            status = DecodeStatus::Corrupt;
            break;
        }
        if (piece == 1 && ls.avail_in == 0 && out.size() == before && availInBefore == 0) {
            status = DecodeStatus::Truncated;
            break;
        }
    }
    lzma_end(&ls);
    if (status == DecodeStatus::TooLarge) out.resize(maxOutput);
    return status;
}

}  // namespace

DecodeStatus DecodeLzma(std::span<const uint8_t> properties, std::span<const uint8_t> input,
                        size_t expectedSize, size_t maxOutput, std::vector<uint8_t>& out) {
    // No match distance can exceed the output, so the dictionary never needs to be larger than
    // the output bound. A small input rarely needs that much either: try a dictionary in
    // proportion to the input first, so that a hostile header cannot make every attempt
    // allocate hundreds of megabytes, and fall back to the full bound when the data needs it.
    const size_t outputBound = std::min(expectedSize, maxOutput);
    const size_t guess = std::max<size_t>(size_t{1} << 20, input.size() * 64);
    if (guess < outputBound) {
        DecodeStatus status =
            DecodeLzmaWithDictionary(properties, input, expectedSize, maxOutput, guess, out);
        // Before `guess` bytes of output a bad distance is real damage, not a short dictionary.
        if (status != DecodeStatus::Corrupt || out.size() <= guess) return status;
    }
    return DecodeLzmaWithDictionary(properties, input, expectedSize, maxOutput, outputBound, out);
}

std::vector<uint8_t> DeflateZlib(std::span<const uint8_t> input) {
    uLongf packedSize = compressBound(static_cast<uLong>(input.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, input.data(), static_cast<uLong>(input.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    packed.resize(packedSize);
    return packed;
}

LzmaPacked EncodeLzma(std::span<const uint8_t> input) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("LZMA preset unavailable");
    lzma_stream ls = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&ls, &options) != LZMA_OK) {
        throw std::runtime_error("LZMA encoder unavailable");
    }
    std::vector<uint8_t> alone(input.size() + input.size() / 2 + 4096);
    ls.next_in = input.data();
    ls.avail_in = input.size();
    ls.next_out = alone.data();
    ls.avail_out = alone.size();
    lzma_ret rc;
    while ((rc = lzma_code(&ls, LZMA_FINISH)) == LZMA_OK) {
        const size_t used = alone.size() - ls.avail_out;
        alone.resize(alone.size() * 2);
        ls.next_out = alone.data() + used;
        ls.avail_out = alone.size() - used;
    }
    const size_t total = alone.size() - ls.avail_out;
    lzma_end(&ls);
    if (rc != LZMA_STREAM_END || total < 13) throw std::runtime_error("LZMA compression failed");
    // The alone encoder writes an unknown size and an end marker; ZWS readers know the size and
    // accept the marker, so the data goes out as produced.
    LzmaPacked packed;
    packed.properties.assign(alone.begin(), alone.begin() + 5);
    packed.data.assign(alone.begin() + 13, alone.begin() + static_cast<ptrdiff_t>(total));
    return packed;
}

}  // namespace flash::swf
