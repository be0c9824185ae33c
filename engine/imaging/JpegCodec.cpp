// JPEG through libjpeg-turbo. libjpeg reports errors by a long jump; every function below that
// calls into the library sets its own jump target and holds no C++ object, so nothing with a
// destructor is ever skipped. Decoding refuses truncated or corrupt entropy data rather than
// showing a grey remainder, and bounds the number of progressive scans.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {
namespace {

constexpr int kMaxScans = 1000;
// Working memory of one decode (coefficient buffers of progressive files above all).
constexpr long kMaxDecoderMemory = 768L << 20;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings that mean the picture would be incomplete or garbled are errors here.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            ErrorExit(cinfo);
        default:
            cinfo->err->num_warnings++;
    }
}

void ProgressMonitor(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            cinfo->err->msg_code = JERR_BAD_PROGRESSION;
            ErrorExit(cinfo);
        }
    }
}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;

    Decoder() {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = ErrorExit;
        errors.pub.emit_message = EmitMessage;
        progress.progress_monitor = ProgressMonitor;
    }
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

bool ReadHeader(Decoder& d, const uint8_t* data, size_t size) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.progress = &d.progress;
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    return true;
}

// Decodes every row into pixels (stride bytes apart, 4 bytes per pixel).
bool ReadPixels(Decoder& d, uint8_t* pixels, size_t stride) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    if (d.cinfo.output_components != 4) {
        d.errors.pub.msg_code = JERR_CONVERSION_NOTIMPL;
        ErrorExit(reinterpret_cast<j_common_ptr>(&d.cinfo));
    }
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = pixels + d.cinfo.output_scanline * stride;
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) {
            d.errors.pub.msg_code = JWRN_JPEG_EOF;
            ErrorExit(reinterpret_cast<j_common_ptr>(&d.cinfo));
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// CMYK samples to BGRA in place. Adobe's writers store the samples inverted (255 = no ink).
void CmykToBgra(uint8_t* pixels, size_t count, bool inverted) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        uint32_t c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixels[2] = static_cast<uint8_t>((c * k + 127) / 255);
        pixels[1] = static_cast<uint8_t>((m * k + 127) / 255);
        pixels[0] = static_cast<uint8_t>((y * k + 127) / 255);
        pixels[3] = 255;
    }
}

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
    }
    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

bool Compress(Encoder& e, const Picture& picture, int quality) {
    if (setjmp(e.errors.jump)) return false;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
    e.cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    e.cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    e.cinfo.input_components = 4;
    e.cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        JSAMPROW row =
            const_cast<uint8_t*>(picture.Row(static_cast<int32_t>(e.cinfo.next_scanline)));
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> data, Picture& out, std::string& error) {
    Decoder decoder;
    if (!ReadHeader(decoder, data.data(), data.size())) {
        error = std::string("JPEG: ") + decoder.errors.message;
        return false;
    }
    if (!PictureSizeAllowed(decoder.cinfo.image_width, decoder.cinfo.image_height)) {
        error = "JPEG: picture size is zero or too large";
        return false;
    }
    Picture picture = MakePicture(static_cast<int32_t>(decoder.cinfo.image_width),
                                  static_cast<int32_t>(decoder.cinfo.image_height));
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    if (!ReadPixels(decoder, picture.pixels.data(), picture.Stride())) {
        error = std::string("JPEG: ") + decoder.errors.message;
        return false;
    }
    if (decoder.cinfo.out_color_space == JCS_CMYK)
        CmykToBgra(picture.pixels.data(), picture.pixels.size() / 4,
                   decoder.cinfo.saw_Adobe_marker);
    picture.hasAlpha = false;
    out = std::move(picture);
    return true;
}

bool EncodeJpeg(const Picture& picture, int quality, std::vector<uint8_t>& out,
                std::string& error) {
    if (picture.Empty()) {
        error = "empty picture";
        return false;
    }
    Encoder encoder;
    if (!Compress(encoder, picture, quality < 0 ? 0 : (quality > 100 ? 100 : quality))) {
        error = std::string("JPEG: ") + encoder.errors.message;
        return false;
    }
    out.assign(encoder.buffer, encoder.buffer + encoder.size);
    return true;
}

}  // namespace mervane::imaging
