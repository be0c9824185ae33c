// TIFF through libtiff, read from and written to memory. The first page is decoded: 8-bit RGB and
// RGBA strips are read directly (exact, straight alpha); every other layout goes through libtiff's
// RGBA conversion, whose alpha output is premultiplied and is divided back out. Writing stores
// LZW-compressed 8-bit RGB, or RGBA with unassociated alpha for pictures with alpha. libtiff's
// messages are kept per file (never printed), and its single allocations are capped.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {
namespace {

constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;

struct MemoryFile {
    std::span<const uint8_t> input;          // reading
    std::vector<uint8_t>* output = nullptr;  // writing
    uint64_t position = 0;
    std::string error;

    uint64_t Size() const { return output ? output->size() : input.size(); }
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->output) return 0;
    if (file->position >= file->input.size()) return 0;
    const uint64_t n =
        std::min<uint64_t>(static_cast<uint64_t>(size), file->input.size() - file->position);
    std::memcpy(buffer, file->input.data() + file->position, n);
    file->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0 || !file->output) return -1;
    const uint64_t end = file->position + static_cast<uint64_t>(size);
    if (end > (uint64_t{1} << 32)) return -1;
    try {
        if (end > file->output->size()) file->output->resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(file->output->data() + file->position, buffer, static_cast<size_t>(size));
    file->position = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->Size();
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    const uint64_t target = base + offset;
    if (target < base || target > (uint64_t{1} << 40)) return static_cast<toff_t>(-1);
    file->position = target;
    return target;
}

int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->Size();
}
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorProc(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* file = static_cast<MemoryFile*>(user);
    if (file->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        file->error = std::string(module ? module : "TIFF") + ": " + text;
    }
    return 1;
}
int WarningProc(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffClose {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

TiffHandle Open(MemoryFile& file, const char* mode) {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorProc, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningProc, &file);
    return TiffHandle(TIFFClientOpenExt("picture", mode, &file, ReadProc, WriteProc, SeekProc,
                                        CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
}

inline uint8_t Unpremultiply(uint32_t c, uint32_t a) {
    if (a == 0) return 0;
    return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

// 8-bit RGB or RGBA in strips, contiguous samples: read row by row.
bool ReadDirect(TIFF* tif, uint16_t samples, bool associated, Picture& picture) {
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes < static_cast<tmsize_t>(picture.width) * samples) return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int32_t y = 0; y < picture.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return false;
        const uint8_t* s = line.data();
        uint8_t* d = picture.Row(y);
        for (int32_t x = 0; x < picture.width; ++x, s += samples, d += 4) {
            const uint8_t a = samples == 4 ? s[3] : 255;
            if (associated) {
                d[0] = Unpremultiply(s[2], a);
                d[1] = Unpremultiply(s[1], a);
                d[2] = Unpremultiply(s[0], a);
            } else {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
            d[3] = a;
        }
    }
    return true;
}

// Any layout libtiff can convert; its output is premultiplied when the page has alpha.
bool ReadConverted(TIFF* tif, Picture& picture, std::string& error) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        error = std::string("TIFF: ") + message;
        return false;
    }
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tif, 1, message)) {
        error = std::string("TIFF: ") + message;
        return false;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<uint32_t> raster(static_cast<size_t>(picture.width) * picture.height);
    const int ok = TIFFRGBAImageGet(&image, raster.data(), static_cast<uint32_t>(picture.width),
                                    static_cast<uint32_t>(picture.height));
    const bool alpha = image.alpha != 0;
    TIFFRGBAImageEnd(&image);
    if (!ok) return false;
    for (size_t i = 0; i < raster.size(); ++i) {
        const uint32_t v = raster[i];
        uint8_t* d = &picture.pixels[i * 4];
        const uint32_t a = TIFFGetA(v);
        if (alpha) {
            d[0] = Unpremultiply(TIFFGetB(v), a);
            d[1] = Unpremultiply(TIFFGetG(v), a);
            d[2] = Unpremultiply(TIFFGetR(v), a);
        } else {
            d[0] = static_cast<uint8_t>(TIFFGetB(v));
            d[1] = static_cast<uint8_t>(TIFFGetG(v));
            d[2] = static_cast<uint8_t>(TIFFGetR(v));
        }
        d[3] = alpha ? static_cast<uint8_t>(a) : 255;
    }
    picture.hasAlpha = alpha;
    return true;
}

}  // namespace

bool DecodeTiff(std::span<const uint8_t> data, Picture& out, std::string& error) {
    MemoryFile file;
    file.input = data;
    TiffHandle tif = Open(file, "rm");
    if (!tif) {
        error = file.error.empty() ? "TIFF: cannot read the header" : "TIFF: " + file.error;
        return false;
    }
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) ||
        !PictureSizeAllowed(width, height)) {
        error = "TIFF: picture size is missing, zero or too large";
        return false;
    }
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = 0;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    const bool hasPhotometric = TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);

    Picture picture = MakePicture(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }
    const bool alphaSample =
        samples == 4 && extraCount == 1 && extraTypes &&
        (extraTypes[0] == EXTRASAMPLE_UNASSALPHA || extraTypes[0] == EXTRASAMPLE_ASSOCALPHA);
    const bool direct = hasPhotometric && photometric == PHOTOMETRIC_RGB && bits == 8 &&
                        planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT &&
                        !TIFFIsTiled(tif.get()) &&
                        ((samples == 3 && extraCount == 0) || alphaSample);
    if (direct) {
        const bool associated = alphaSample && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        if (!ReadDirect(tif.get(), samples, associated, picture)) {
            error = file.error.empty() ? "TIFF: truncated or damaged" : "TIFF: " + file.error;
            return false;
        }
        picture.hasAlpha = alphaSample;
    } else if (!ReadConverted(tif.get(), picture, error)) {
        if (error.empty())
            error = file.error.empty() ? "TIFF: truncated or damaged" : "TIFF: " + file.error;
        return false;
    }
    out = std::move(picture);
    return true;
}

bool EncodeTiff(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
    if (picture.Empty()) {
        error = "empty picture";
        return false;
    }
    out.clear();
    MemoryFile file;
    file.output = &out;
    TiffHandle tif = Open(file, "w");
    if (!tif) {
        error = "TIFF: " + file.error;
        return false;
    }
    const uint16_t samples = picture.hasAlpha ? 4 : 3;
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, 96.0);
    TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, 96.0);
    TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (picture.hasAlpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP,
                 TIFFDefaultStripSize(tif.get(), static_cast<uint32_t>(-1)));
    std::vector<uint8_t> line(static_cast<size_t>(picture.width) * samples);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* s = picture.Row(y);
        uint8_t* d = line.data();
        for (int32_t x = 0; x < picture.width; ++x, s += 4, d += samples) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (samples == 4) d[3] = s[3];
        }
        if (TIFFWriteScanline(tif.get(), line.data(), static_cast<uint32_t>(y), 0) < 0) {
            error = "TIFF: " + file.error;
            return false;
        }
    }
    if (!TIFFFlush(tif.get())) {
        error = "TIFF: " + file.error;
        return false;
    }
    tif.reset();
    if (!file.error.empty()) {
        error = "TIFF: " + file.error;
        return false;
    }
    return true;
}

}  // namespace mervane::imaging
