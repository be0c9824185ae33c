// GIF through giflib: the first image of a file placed on its logical screen (transparent where it
// does not cover it), and single-image GIF89a files from a quantised picture.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/imaging/Codecs_p.h"
#include "engine/imaging/Quantize_p.h"

namespace mervane::imaging {
namespace {

struct MemoryInput {
    std::span<const uint8_t> data;
    size_t position = 0;
};

int ReadInput(GifFileType* gif, GifByteType* buffer, int length) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (length <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(length), input->data.size() - input->position);
    std::memcpy(buffer, input->data.data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

int WriteOutput(GifFileType* gif, const GifByteType* buffer, int length) {
    auto* output = static_cast<std::vector<uint8_t>*>(gif->UserData);
    if (length <= 0) return 0;
    output->insert(output->end(), buffer, buffer + length);
    return length;
}

struct DecoderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
struct EncoderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string GifError(const char* what, int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + what + (text ? std::string(": ") + text : std::string());
}

}  // namespace

bool DecodeGif(std::span<const uint8_t> data, Picture& out, std::string& error) {
    MemoryInput input{data, 0};
    int code = 0;
    std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&input, ReadInput, &code));
    if (!gif) {
        error = GifError("cannot read the header", code);
        return false;
    }
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            error = GifError("truncated or damaged", gif->Error);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            error = "GIF: the file holds no image";
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int extension = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &extension, &block) == GIF_ERROR) {
                error = GifError("damaged extension", gif->Error);
                return false;
            }
            // Graphic control: flags, delay (2 bytes), transparent index.
            if (extension == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    error = GifError("damaged extension", gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) {
            error = "GIF: unexpected record";
            return false;
        }
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            error = GifError("damaged image descriptor", gif->Error);
            return false;
        }
        break;
    }

    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors) {
        error = "GIF: no colour table";
        return false;
    }
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxPictureSide ||
        desc.Height > kMaxPictureSide) {
        error = "GIF: image size is zero or too large";
        return false;
    }
    int64_t canvasWidth = gif->SWidth, canvasHeight = gif->SHeight;
    if (canvasWidth <= 0 || canvasHeight <= 0) {
        canvasWidth = static_cast<int64_t>(desc.Left) + desc.Width;
        canvasHeight = static_cast<int64_t>(desc.Top) + desc.Height;
    }
    if (!PictureSizeAllowed(canvasWidth, canvasHeight) ||
        !PictureSizeAllowed(desc.Width, desc.Height)) {
        error = "GIF: picture size is zero or too large";
        return false;
    }
    Picture picture =
        MakePicture(static_cast<int32_t>(canvasWidth), static_cast<int32_t>(canvasHeight));
    if (picture.Empty()) {
        error = "out of memory";
        return false;
    }

    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    auto place = [&](int row) {
        const int64_t y = static_cast<int64_t>(desc.Top) + row;
        if (y < 0 || y >= picture.height) return;
        uint8_t* d = picture.Row(static_cast<int32_t>(y));
        for (int x = 0; x < desc.Width; ++x) {
            const int64_t px = static_cast<int64_t>(desc.Left) + x;
            if (px < 0 || px >= picture.width) continue;
            const int index = line[static_cast<size_t>(x)];
            uint8_t* p = d + px * 4;
            if (index == transparent) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (index < map->ColorCount) {
                const GifColorType& c = map->Colors[index];
                p[0] = c.Blue;
                p[1] = c.Green;
                p[2] = c.Red;
                p[3] = 255;
            } else {
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
        }
    };
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0;
        const int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                error = GifError("truncated or damaged image data", gif->Error);
                return false;
            }
            place(row);
        }
    }
    // Areas of the screen the first image does not cover are transparent.
    const bool covers = desc.Left == 0 && desc.Top == 0 && desc.Width >= picture.width &&
                        desc.Height >= picture.height;
    picture.hasAlpha = transparent >= 0 || !covers;
    out = std::move(picture);
    return true;
}

bool EncodeGif(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
    if (picture.Empty() || picture.width > 65535 || picture.height > 65535) {
        error = "picture size not storable in a GIF";
        return false;
    }
    const IndexedPicture indexed = QuantizePicture(picture);
    int mapSize = 2;
    while (mapSize < static_cast<int>(indexed.palette.size())) mapSize *= 2;
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, nullptr));
    if (!map) {
        error = "out of memory";
        return false;
    }
    for (int i = 0; i < mapSize; ++i) {
        const uint32_t rgb = i < static_cast<int>(indexed.palette.size()) ? indexed.palette[i] : 0;
        map->Colors[i].Red = static_cast<GifByteType>(rgb >> 16);
        map->Colors[i].Green = static_cast<GifByteType>(rgb >> 8);
        map->Colors[i].Blue = static_cast<GifByteType>(rgb);
    }

    out.clear();
    int code = 0;
    GifFileType* raw = EGifOpen(&out, WriteOutput, &code);
    if (!raw) {
        error = GifError("cannot start the file", code);
        return false;
    }
    std::unique_ptr<GifFileType, EncoderCloser> gif(raw);
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), picture.width, picture.height, 8, 0, map.get()) == GIF_ERROR) {
        error = GifError("cannot write the screen", gif->Error);
        return false;
    }
    if (indexed.transparentIndex >= 0) {
        const GifByteType control[4] = {1, 0, 0,
                                        static_cast<GifByteType>(indexed.transparentIndex)};
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR) {
            error = GifError("cannot write the transparency", gif->Error);
            return false;
        }
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, picture.width, picture.height, false, nullptr) ==
        GIF_ERROR) {
        error = GifError("cannot write the image", gif->Error);
        return false;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
    for (int32_t y = 0; y < picture.height; ++y) {
        std::memcpy(line.data(), &indexed.indices[static_cast<size_t>(y) * picture.width],
                    line.size());
        if (EGifPutLine(gif.get(), line.data(), picture.width) == GIF_ERROR) {
            error = GifError("cannot write the image", gif->Error);
            return false;
        }
    }
    int closeError = 0;
    if (EGifCloseFile(gif.release(), &closeError) == GIF_ERROR) {
        error = GifError("cannot finish the file", closeError);
        return false;
    }
    return true;
}

}  // namespace mervane::imaging
