// The zlib and LZMA codecs SWF uses: compressed movie bodies (CWS, ZWS) and zlib-compressed bitmap
// and alpha data. Decoding is bounded by an output limit and keeps what decoded before an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace flash::swf {

enum class DecodeStatus {
    Complete,   // the stream ended properly
    Truncated,  // the input ran out first; `out` holds what decoded
    Corrupt,    // the stream is damaged; `out` holds what decoded before the damage
    TooLarge,   // the output limit was reached; `out` holds exactly `maxOutput` bytes
};

const char* DecodeStatusText(DecodeStatus status);

// Inflates a zlib stream (with header and checksum) into `out` (replaced), at most `maxOutput`
// bytes.
DecodeStatus InflateZlib(std::span<const uint8_t> input, size_t maxOutput,
                         std::vector<uint8_t>& out);

// Decodes raw LZMA data given the 5 property bytes (as stored in ZWS files). `expectedSize` is
// the uncompressed size when known (ZWS stores it), or SIZE_MAX for data with an end marker.
DecodeStatus DecodeLzma(std::span<const uint8_t> properties, std::span<const uint8_t> input,
                        size_t expectedSize, size_t maxOutput, std::vector<uint8_t>& out);

// zlib stream at the best compression level.
std::vector<uint8_t> DeflateZlib(std::span<const uint8_t> input);

// LZMA for ZWS: the 5 property bytes, then the raw data (no end marker, the size is known).
struct LzmaPacked {
    std::vector<uint8_t> properties;
    std::vector<uint8_t> data;
};
LzmaPacked EncodeLzma(std::span<const uint8_t> input);

}  // namespace flash::swf
