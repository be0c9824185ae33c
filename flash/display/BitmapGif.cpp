// GIF decoding through giflib: the first image of the file, placed on the logical screen, with
// the transparent colour of its graphic control extension.
#include <algorithm>
#include <cstring>

#include <gif_lib.h>

#include "flash/display/BitmapDecoder.h"
#include "flash/display/BitmapPixels_p.h"

namespace flash::display {

namespace {

struct MemoryInput {
    std::span<const uint8_t> data;
    size_t position = 0;
};

extern "C" int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (count <= 0) return 0;
    const size_t available = input->data.size() - input->position;
    const size_t n = std::min(available, static_cast<size_t>(count));
    if (n > 0) std::memcpy(buffer, input->data.data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

struct GifGuard {
    GifFileType* gif;
    ~GifGuard() {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text ? text : "unreadable data");
}

}  // namespace

std::string DecodeGifPixels(std::span<const uint8_t> data, DecodedPixels& out) {
    MemoryInput input{data};
    int error = 0;
    GifGuard guard{DGifOpen(&input, ReadGifBytes, &error)};
    GifFileType* gif = guard.gif;
    if (!gif) {
        return GifError(error);
    }
    int transparentIndex = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            return GifError(gif->Error);
        }
        if (record == TERMINATE_RECORD_TYPE) {
            return "GIF has no image";
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) {
                return GifError(gif->Error);
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
                transparentIndex = (extension[1] & 1) ? extension[4] : -1;
            }
            while (extension) {
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) {
                    return GifError(gif->Error);
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            return GifError(gif->Error);
        }
        break;
    }

    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors || colors->ColorCount <= 0 || !colors->Colors) {
        return "GIF image has no colour table";
    }
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) {
        return "GIF image dimensions out of range";
    }
    uint64_t width = gif->SWidth > 0 ? static_cast<uint64_t>(gif->SWidth) : 0;
    uint64_t height = gif->SHeight > 0 ? static_cast<uint64_t>(gif->SHeight) : 0;
    if (width == 0 || height == 0) {
        width = static_cast<uint64_t>(frame.Left) + static_cast<uint64_t>(frame.Width);
        height = static_cast<uint64_t>(frame.Top) + static_cast<uint64_t>(frame.Height);
    }
    if (!BitmapDimensionsAllowed(width, height) ||
        !BitmapDimensionsAllowed(static_cast<uint64_t>(frame.Width),
                                 static_cast<uint64_t>(frame.Height))) {
        return "GIF dimensions out of range";
    }

    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.pixels.assign(width * height, 0);  // outside the image: transparent
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    const int frameHeight = frame.Height;
    auto storeRow = [&](int row) {
        const uint64_t y = static_cast<uint64_t>(frame.Top) + static_cast<uint64_t>(row);
        if (y >= height) return;
        for (int column = 0; column < frame.Width; ++column) {
            const uint64_t x = static_cast<uint64_t>(frame.Left) + static_cast<uint64_t>(column);
            if (x >= width) break;
            const int index = line[static_cast<size_t>(column)];
            if (index == transparentIndex || index >= colors->ColorCount) continue;
            const GifColorType& color = colors->Colors[index];
            out.pixels[y * width + x] = 0xFF000000u | (uint32_t{color.Red} << 16) |
                                        (uint32_t{color.Green} << 8) | color.Blue;
        }
    };
    auto readRow = [&](int row) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
        storeRow(row);
        return true;
    };
    bool complete = true;
    if (frame.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && complete; ++pass) {
            for (int row = kStart[pass]; row < frameHeight && complete; row += kStep[pass]) {
                complete = readRow(row);
            }
        }
    } else {
        for (int row = 0; row < frameHeight && complete; ++row) complete = readRow(row);
    }
    if (!complete) {
        return GifError(gif->Error);
    }
    return {};
}

BitmapDecodeResult DecodeGif(std::span<const uint8_t> data) {
    DecodedPixels pixels;
    std::string error = DecodeGifPixels(data, pixels);
    return MakeBitmapResult(std::move(pixels), std::move(error));
}

}  // namespace flash::display
