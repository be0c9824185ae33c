// JPEG decoding through libjpeg with an error manager that returns instead of exiting, and the
// repair of the JPEG streams SWF files carry (shared tables, stray SOI/EOI pairs).
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "flash/display/BitmapDecoder.h"
#include "flash/display/BitmapPixels_p.h"

namespace flash::display {

namespace {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;
// A progressive stream with more scans than this is treated as hostile (each scan rereads the
// whole coefficient buffer).
constexpr int kMaxScans = 1000;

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

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void JpegErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    longjmp(manager->jump, 1);
}

extern "C" void JpegOutputMessage(j_common_ptr) {
    // Warnings (corrupt data, premature end) are not reported; the decoder carries on.
}

extern "C" void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        std::snprintf(manager->message, sizeof manager->message, "too many JPEG scans");
        longjmp(manager->jump, 1);
    }
}

// The phases below hold no C++ objects, so a longjmp out of libjpeg skips no destructor.
bool ReadJpegHeader(jpeg_decompress_struct* cinfo, JpegErrorManager* errors, const uint8_t* data,
                    size_t size) {
    if (setjmp(errors->jump)) return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(errors->message, sizeof errors->message, "JPEG stream has no image");
        return false;
    }
    switch (cinfo->jpeg_color_space) {
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo->out_color_space = JCS_CMYK;
            break;
        default:
            cinfo->out_color_space = JCS_EXT_BGRA;
            break;
    }
    return true;
}

bool ReadJpegPixels(jpeg_decompress_struct* cinfo, JpegErrorManager* errors, uint8_t* pixels,
                    size_t stride) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + size_t{cinfo->output_scanline} * stride;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;  // suspended: no more data
    }
    jpeg_abort_decompress(cinfo);
    return true;
}

struct DecompressGuard {
    jpeg_decompress_struct* cinfo;
    ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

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
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&errors, 0, sizeof errors);
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JpegOutputMessage;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = JpegProgress;

    jpeg_create_decompress(&cinfo);
    DecompressGuard guard{&cinfo};
    cinfo.progress = &progress;

    if (!ReadJpegHeader(&cinfo, &errors, data.data(), data.size())) {
        return std::string("JPEG: ") + errors.message;
    }
    const uint64_t width = cinfo.image_width;
    const uint64_t height = cinfo.image_height;
    if (!BitmapDimensionsAllowed(width, height)) return "JPEG dimensions out of range";
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    // Both output layouts are four bytes a pixel; the buffer starts black (opaque BGRA, or full
    // inverted ink) so rows a truncated stream never delivers stay defined.
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.pixels.assign(width * height, cmyk ? 0u : 0xFF000000u);
    if (!ReadJpegPixels(&cinfo, &errors, out.Bytes(), width * 4)) {
        return std::string("JPEG: ") + errors.message;
    }
    if (cmyk) {
        // Adobe writes inverted CMYK; convert to opaque pixels.
        for (render::PremultipliedPixel& pixel : out.pixels) {
            const uint8_t* ink = reinterpret_cast<const uint8_t*>(&pixel);
            const unsigned c = ink[0], m = ink[1], y = ink[2], k = ink[3];
            pixel = 0xFF000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
        }
    }
    return {};
}

BitmapDecodeResult DecodeJpeg(std::span<const uint8_t> data) {
    DecodedPixels pixels;
    std::string error = DecodeJpegPixels(data, pixels);
    return MakeBitmapResult(std::move(pixels), std::move(error));
}

}  // namespace flash::display
