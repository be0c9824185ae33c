#include "engine/imaging/Picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "engine/imaging/Codecs_p.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {

using imaging::Has;
using imaging::Le16;
using imaging::Le32;

bool PictureSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

Picture MakePicture(int32_t width, int32_t height) {
    Picture picture;
    if (!PictureSizeAllowed(width, height)) return picture;
    try {
        picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return Picture{};
    }
    picture.width = width;
    picture.height = height;
    return picture;
}

Picture PictureFromFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    Picture picture = MakePicture(width, height);
    if (picture.Empty() || !pixels || stride < width * 4) return Picture{};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* dst = picture.Row(y);
        for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
    return picture;
}

ImageFormat SniffImageFormat(std::span<const uint8_t> data) {
    auto starts = [&](std::initializer_list<uint8_t> bytes) {
        if (data.size() < bytes.size()) return false;
        size_t i = 0;
        for (uint8_t b : bytes)
            if (data[i++] != b) return false;
        return true;
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
    if (starts({0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return ImageFormat::Gif;
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) ||
        starts({'M', 'M', 0, 43}))
        return ImageFormat::Tiff;
    if (starts({'B', 'M'})) return ImageFormat::Bmp;
    if (starts({0, 0, 1, 0}) && data.size() >= 6 && Le16(&data[4]) != 0) return ImageFormat::Ico;
    if (Has(data, 0, 44) && Le32(&data[0]) == 1 && Le32(&data[40]) == 0x464D4520)
        return ImageFormat::Emf;
    if (starts({0xD7, 0xCD, 0xC6, 0x9A})) return ImageFormat::Wmf;
    if (Has(data, 0, 18) && (Le16(&data[0]) == 1 || Le16(&data[0]) == 2) && Le16(&data[2]) == 9 &&
        (Le16(&data[4]) == 0x0100 || Le16(&data[4]) == 0x0300))
        return ImageFormat::Wmf;
    return ImageFormat::Unknown;
}

bool DecodePicture(std::span<const uint8_t> data, Picture& out, std::string& error) {
    out = Picture{};
    Picture picture;
    bool ok = false;
    try {
        switch (SniffImageFormat(data)) {
            case ImageFormat::Png:
                ok = imaging::DecodePng(data, picture, error);
                break;
            case ImageFormat::Jpeg:
                ok = imaging::DecodeJpeg(data, picture, error);
                break;
            case ImageFormat::Bmp:
                ok = imaging::DecodeBmp(data, picture, error);
                break;
            case ImageFormat::Gif:
                ok = imaging::DecodeGif(data, picture, error);
                break;
            case ImageFormat::Tiff:
                ok = imaging::DecodeTiff(data, picture, error);
                break;
            case ImageFormat::Ico:
                ok = imaging::DecodeIco(data, picture, error);
                break;
            case ImageFormat::Emf:
            case ImageFormat::Wmf:
                error = "metafile pictures are not supported";
                break;
            case ImageFormat::Unknown:
                error = "not a picture file of a known format";
                break;
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        ok = false;
    }
    if (!ok) return false;
    if (picture.Empty() ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
        error = "picture has no pixels";
        return false;
    }
    out = std::move(picture);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > limit)
        return false;
    try {
        out.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank while reading: keep what was read
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return fd.Close();
}

bool LoadPicture(const std::string& path, Picture& out, std::string& error) {
    out = Picture{};
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxPictureFileBytes)) {
        error = "cannot read the file";
        return false;
    }
    return DecodePicture(bytes, out, error);
}

}  // namespace mervane
