/*
 * Decodes JPEG data in memory to BGRA and encodes BGRX pixels to JPEG through libjpeg. libjpeg
 * reports fatal errors by calling error_exit, which must not return, so ErrorExit formats the
 * message and longjmps to the setjmp in ReadHeader, ReadRows or Compress, which then return false
 * for the public functions to prefix with "JPEG: ". JpegReader::Open reads the header, after which
 * Width and Height are known and ReadBgra decodes into the caller's buffer. The JpegDamage setting
 * decides whether damaged or cut data fails or leaves the undecoded rows opaque black.
 */
#include "common/codecs/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace codecs {
namespace {

// A progressive stream with more scans than this is treated as hostile (each scan rereads the
// whole coefficient buffer).
constexpr int kMaxScans = 1000;
// Working memory of one decode (coefficient buffers of progressive files above all).
constexpr long kMaxDecoderMemory = 768L << 20;

// pub must stay the first member: libjpeg holds only a pointer to it, and the callbacks cast that
// pointer back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    JpegDamage damage;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings are not printed. When damage is refused, those that mean the picture would be
// incomplete or garbled are errors.
void EmitMessage(j_common_ptr cinfo, int level) {
    // Levels 0 and above are trace messages and are dropped; negative levels are warnings.
    if (level >= 0) return;
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (manager->damage == JpegDamage::Refuse) {
        switch (cinfo->err->msg_code) {
            case JWRN_JPEG_EOF:
            case JWRN_HUFF_BAD_CODE:
            case JWRN_MUST_RESYNC:
            case JWRN_NOT_SEQUENTIAL:
            case JWRN_BOGUS_PROGRESSION:
                ErrorExit(cinfo);
            default:
                break;
        }
    }
    cinfo->err->num_warnings++;
}

void ProgressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    // libjpeg calls this from time to time while decoding; past 1000 scans it aborts with its own
    // message rather than a libjpeg code.
    if (decompress->input_scan_number > kMaxScans) {
        auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(manager->message, sizeof manager->message, "too many JPEG scans");
        std::longjmp(manager->jump, 1);
    }
}

// CMYK samples of `rows` rows to opaque BGRA in place.
void CmykToBgra(uint8_t* pixels, size_t stride, uint32_t width, uint32_t rows, bool inverted) {
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* p = pixels + y * stride;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            uint32_t c = p[0], m = p[1], ye = p[2], k = p[3];
            // Unless the samples are already inverted (ReadBgra passes saw_Adobe_marker), each is
            // flipped so that 0 means full ink and 255 no ink for the formula below.
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            // Each colour is ink-free times key-free over 255, rounded: c 128 and k 255 give
            // (32640 + 127) / 255 = 128, and any k of 0 gives black.
            p[2] = static_cast<uint8_t>((c * k + 127) / 255);
            p[1] = static_cast<uint8_t>((m * k + 127) / 255);
            p[0] = static_cast<uint8_t>((ye * k + 127) / 255);
            p[3] = 255;
        }
    }
}

}  // namespace

// errors and progress sit beside cinfo in the heap-held State, so the pointers cinfo keeps to them
// stay valid; created says whether the decompress object exists and must be destroyed.
struct JpegReader::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
};

JpegReader::JpegReader(JpegDamage damage) : state_(std::make_unique<State>()) {
    State& s = *state_;
    // The error manager is in place before the decompress object is created, since creating it can
    // already report through error_exit.
    s.cinfo.err = jpeg_std_error(&s.errors.pub);
    s.errors.pub.error_exit = ErrorExit;
    s.errors.pub.emit_message = EmitMessage;
    s.errors.damage = damage;
    s.progress.progress_monitor = ProgressMonitor;
}

JpegReader::~JpegReader() {
    if (state_->created) jpeg_destroy_decompress(&state_->cinfo);
}

namespace {

bool ReadHeader(jpeg_decompress_struct& cinfo, ErrorManager& errors, jpeg_progress_mgr& progress,
                bool& created, const uint8_t* data, size_t size) {
    // setjmp returns nonzero when ErrorExit jumps back; the jump point is set in this function
    // because a jmp_buf is usable only while its function is active, and created is set right
    // after creation so the destructor cleans up even when the header read fails.
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    created = true;
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK files are decoded to 4-component CMYK and turned into BGRA afterwards; all
    // others go straight to BGRA.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    return true;
}

// Decodes the rows into pixels; `rows` counts those delivered.
bool ReadRows(jpeg_decompress_struct& cinfo, ErrorManager& errors, uint8_t* pixels, size_t stride,
              uint32_t& rows) {
    if (setjmp(errors.jump)) return false;
    jpeg_start_decompress(&cinfo);
    // The BGRA rows need 4 bytes per pixel; any other output is turned into a conversion error
    // through ErrorExit.
    if (cinfo.output_components != 4) {
        errors.pub.msg_code = JERR_CONVERSION_NOTIMPL;
        ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + size_t{cinfo.output_scanline} * stride;
        // Rows are decoded one at a time straight into the caller's buffer; rows grows only after
        // a row arrives, so after a break or jump it counts complete rows.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            if (errors.damage == JpegDamage::ShowDecoded) break;  // no more data
            errors.pub.msg_code = JWRN_JPEG_EOF;
            ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
        }
        rows = cinfo.output_scanline;
    }
    // jpeg_finish_decompress fails when not all rows were read, so ShowDecoded, which may have
    // stopped early, ends with an abort instead.
    if (errors.damage == JpegDamage::ShowDecoded) {
        jpeg_abort_decompress(&cinfo);
    } else {
        jpeg_finish_decompress(&cinfo);
    }
    return true;
}

}  // namespace

bool JpegReader::Open(std::span<const uint8_t> data, std::string& error) {
    State& s = *state_;
    if (!ReadHeader(s.cinfo, s.errors, s.progress, s.created, data.data(), data.size())) {
        error = std::string("JPEG: ") + s.errors.message;
        return false;
    }
    return true;
}

uint32_t JpegReader::Width() const {
    return state_->cinfo.image_width;
}

uint32_t JpegReader::Height() const {
    return state_->cinfo.image_height;
}

bool JpegReader::ReadBgra(uint8_t* pixels, size_t stride, std::string& error) {
    State& s = *state_;
    const uint32_t width = s.cinfo.image_width;
    const uint32_t height = s.cinfo.image_height;
    // Rows a cut stream never delivers stay opaque black.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        for (uint32_t x = 0; x < width; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
            row[x * 4 + 3] = 255;
        }
    }
    uint32_t rows = 0;
    if (!ReadRows(s.cinfo, s.errors, pixels, stride, rows)) {
        error = std::string("JPEG: ") + s.errors.message;
        return false;
    }
    // Only the delivered rows are converted, so the prefilled black rows are left as they are.
    if (s.cinfo.out_color_space == JCS_CMYK)
        CmykToBgra(pixels, stride, width, rows, s.cinfo.saw_Adobe_marker);
    return true;
}

namespace {

// Owns one compress object and the buffer jpeg_mem_dest allocates; the destructor destroys the
// object and then frees the buffer, whether compression succeeded or not.
struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;

    Encoder() {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = ErrorExit;
        errors.pub.emit_message = EmitMessage;
        errors.damage = JpegDamage::Refuse;
    }
    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

bool Compress(Encoder& e, const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
              int quality) {
    if (setjmp(e.errors.jump)) return false;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
    e.cinfo.image_width = width;
    e.cinfo.image_height = height;
    e.cinfo.input_components = 4;
    // BGRX reads four bytes per pixel and ignores the fourth, so alpha has no effect; it is set
    // before jpeg_set_defaults because the defaults depend on the input colour space.
    e.cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels + size_t{e.cinfo.next_scanline} * stride);
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

}  // namespace

bool EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, int quality,
                std::vector<uint8_t>& out, std::string& error) {
    Encoder encoder;
    if (!Compress(encoder, pixels, width, height, stride,
                  quality < 0 ? 0 : (quality > 100 ? 100 : quality))) {
        error = std::string("JPEG: ") + encoder.errors.message;
        return false;
    }
    // Copies the encoded bytes out, since the Encoder's destructor frees its buffer on return.
    out.assign(encoder.buffer, encoder.buffer + encoder.size);
    return true;
}

}  // namespace codecs
