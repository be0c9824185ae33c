// JPEG bitmaps through common/codecs, which shows what decoded of a cut or damaged stream, as
// Flash does; and the repair of the JPEG streams SWF files carry (shared tables, stray SOI/EOI
// pairs).
#include <algorithm>

#include "common/codecs/Jpeg.h"
#include "flash/codecs/BitmapDecoder.h"
#include "flash/codecs/BitmapPixels_p.h"

namespace flash::display {

namespace {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;

bool IsStandaloneMarker(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Copies the segments of one stream into `out`, dropping SOI and EOI markers. Returns true when
// the stream carried scan data that ended at an EOI (no more streams should follow).
bool AppendJpegSegments(std::span<const uint8_t> in, std::vector<uint8_t>& out, bool& sawScan) {
    size_t pos = 0;
    const size_t size = in.size();
    while (pos < size) {
        if (in[pos] != 0xFF) {
            ++pos;  // stray byte between segments
            continue;
        }
        size_t markerPos = pos + 1;
        while (markerPos < size && in[markerPos] == 0xFF) ++markerPos;  // fill bytes
        if (markerPos >= size) break;
        const uint8_t marker = in[markerPos];
        pos = markerPos + 1;
        if (marker == 0x00) continue;  // a stuffed zero outside scan data: garbage
        if (marker == kMarkerSoi) continue;
        if (marker == kMarkerEoi) {
            if (sawScan) return true;
            continue;
        }
        if (IsStandaloneMarker(marker)) {
            out.push_back(0xFF);
            out.push_back(marker);
            continue;
        }
        if (pos + 2 > size) break;
        const size_t length = (size_t{in[pos]} << 8) | in[pos + 1];
        if (length < 2) break;
        const size_t end = std::min(size, pos + length);
        out.push_back(0xFF);
        out.push_back(marker);
        out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(pos),
                   in.begin() + static_cast<ptrdiff_t>(end));
        pos = end;
        if (marker != kMarkerSos) continue;
        sawScan = true;
        // Entropy-coded data runs to the next marker other than a stuffed zero or a restart.
        const size_t scanStart = pos;
        while (pos < size) {
            if (in[pos] == 0xFF && pos + 1 < size) {
                const uint8_t next = in[pos + 1];
                if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
                pos += 2;
                continue;
            }
            ++pos;
        }
        out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(scanStart),
                   in.begin() + static_cast<ptrdiff_t>(pos));
    }
    return false;
}

}  // namespace

std::vector<uint8_t> MergeJpegStreams(std::span<const uint8_t> tables,
                                      std::span<const uint8_t> image) {
    std::vector<uint8_t> out;
    out.reserve(tables.size() + image.size() + 4);
    out.push_back(0xFF);
    out.push_back(kMarkerSoi);
    bool sawScan = false;
    if (!AppendJpegSegments(tables, out, sawScan)) AppendJpegSegments(image, out, sawScan);
    out.push_back(0xFF);
    out.push_back(kMarkerEoi);
    return out;
}

std::string DecodeJpegPixels(std::span<const uint8_t> data, DecodedPixels& out) {
    if (data.empty()) return "empty JPEG data";
    codecs::JpegReader reader(codecs::JpegDamage::ShowDecoded);
    std::string error;
    if (!reader.Open(data, error)) return error;
    const uint64_t width = reader.Width();
    const uint64_t height = reader.Height();
    if (!BitmapDimensionsAllowed(width, height)) return "JPEG dimensions out of range";
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.pixels.resize(width * height);
    if (!reader.ReadBgra(out.Bytes(), width * 4, error)) return error;
    return {};
}

BitmapDecodeResult DecodeJpeg(std::span<const uint8_t> data) {
    return DecodeToBitmap(DecodeJpegPixels, data);
}

}  // namespace flash::display
