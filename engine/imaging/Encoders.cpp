#include "engine/imaging/Encoders.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Folders.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Codecs_p.h"
#include "mervane/Records.h"

namespace mervane {
namespace {

// {557CF40n-1A04-11D3-9A73-0000F81EF32E} in memory order; n is the encoder's number.
constexpr EncoderId SystemEncoderId(uint8_t n) {
    return {n,    0xF4, 0x7C, 0x55, 0x04, 0x1A, 0xD3, 0x11,
            0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};
}

enum class Codec { Bmp, Jpeg, Gif, Tiff, Png };

struct Encoder {
    ImageEncoderInfo info;
    Codec codec;
};

constexpr Encoder kEncoders[] = {
    {{"image/bmp", SystemEncoderId(0x00)}, Codec::Bmp},
    {{"image/jpeg", SystemEncoderId(0x01)}, Codec::Jpeg},
    {{"image/gif", SystemEncoderId(0x02)}, Codec::Gif},
    {{"image/tiff", SystemEncoderId(0x05)}, Codec::Tiff},
    {{"image/png", SystemEncoderId(0x06)}, Codec::Png},
};

constexpr ImageEncoderInfo kEncoderInfos[] = {
    kEncoders[0].info, kEncoders[1].info, kEncoders[2].info, kEncoders[3].info, kEncoders[4].info};

struct ExtensionSlot {
    std::u16string_view extension;
    int slot;
};
constexpr ExtensionSlot kExtensionEncoders[] = {
    {u"bmp", 0}, {u"jpeg", 1}, {u"jpg", 1}, {u"gif", 2}, {u"tif", 3}, {u"tiff", 3}, {u"png", 4},
};

constexpr int32_t kOk = 0;
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

}  // namespace

EncoderId g_ImageEncoderSlots[5] = {};

std::span<const ImageEncoderInfo> ImageEncoders() {
    return kEncoderInfos;
}

void StartImaging() {
    for (const ImageEncoderInfo& encoder : ImageEncoders()) {
        for (size_t slot = 0; slot < std::size(kEncoderSlotMimeTypes); ++slot) {
            if (text::EqualsIgnoreAsciiCase(encoder.mimeType, kEncoderSlotMimeTypes[slot])) {
                g_ImageEncoderSlots[slot] = encoder.id;
                break;
            }
        }
    }
}

const EncoderId* FindEncoderByMime(std::string_view mimeType) {
    for (const ImageEncoderInfo& encoder : ImageEncoders())
        if (mimeType == encoder.mimeType) return &encoder.id;
    return nullptr;
}

bool EncodePicture(const Picture& picture, const uint8_t* encoderId, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!encoderId || picture.Empty()) return false;
    const Encoder* encoder = nullptr;
    for (const Encoder& candidate : kEncoders)
        if (std::memcmp(candidate.info.id.data(), encoderId, 16) == 0) encoder = &candidate;
    if (!encoder) return false;
    std::string error;
    bool ok = false;
    try {
        switch (encoder->codec) {
            case Codec::Bmp:
                ok = imaging::EncodeBmp(picture, bytes, error);
                break;
            case Codec::Jpeg:
                ok = imaging::EncodeJpeg(picture, kDefaultJpegQuality, bytes, error);
                break;
            case Codec::Gif:
                ok = imaging::EncodeGif(picture, bytes, error);
                break;
            case Codec::Tiff:
                ok = imaging::EncodeTiff(picture, bytes, error);
                break;
            case Codec::Png:
                ok = imaging::EncodePng(picture, bytes, error);
                break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    return ok;
}

bool SavePicture(const Picture& picture, const std::string& path, const uint8_t* encoderId) {
    std::vector<uint8_t> bytes;
    return EncodePicture(picture, encoderId, bytes) && WriteWholeFile(path, bytes);
}

bool SaveGrabImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                   const std::string& path) {
    const EncoderId* bmp = FindEncoderByMime("image/bmp");
    const Picture picture = PictureFromFrame(pixels, width, height, stride);
    return bmp && SavePicture(picture, path, bmp->data());
}

extern "C" const void* GetImageEncoder(const char16_t* path, uint8_t* encoderId) {
    if (!path) return nullptr;
    const std::u16string_view text(path);
    const size_t slash = text.find_last_of(u'/');
    const std::u16string_view name =
        slash == std::u16string_view::npos ? text : text.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos) return nullptr;
    const std::u16string_view extension = name.substr(dot + 1);
    if (extension.empty()) return nullptr;
    for (const ExtensionSlot& entry : kExtensionEncoders) {
        if (EqualsIgnoreCase(extension, entry.extension)) {
            const EncoderId& slot = g_ImageEncoderSlots[entry.slot];
            if (encoderId) std::memcpy(encoderId, slot.data(), slot.size());
            return &slot;
        }
    }
    return nullptr;
}

extern "C" int32_t GetPicturesFolder(char16_t* buffer) {
    if (!buffer) return kFail;
    buffer[0] = 0;
    const std::string folder = PicturesFolder();
    if (folder.empty() || !PathExists(folder)) return kFail;
    const std::u16string text = FromUtf8(folder);
    if (text.size() >= static_cast<size_t>(kPathUnits)) return kFail;
    CopyBounded(buffer, kPathUnits, text);
    return kOk;
}

}  // namespace mervane
