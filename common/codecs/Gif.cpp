/*
 * Reads the first image of a GIF held in memory through giflib and paints it as BGRA onto the
 * file's logical screen, and writes single-image GIF89a files into a byte vector. giflib reaches
 * the memory through the ReadInput and WriteOutput callbacks, which find their MemoryInput or
 * output vector in the file's UserData. GifReader::Open must succeed before the size queries,
 * HasTransparency or ReadBgra are used, since they all read the decoder kept in State; ReadBgra
 * then consumes the pixel data that Open left the decoder at. giflib handles are held by
 * unique_ptrs with closers, so early returns release them.
 */
#include "common/codecs/Gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace codecs {
namespace {

// Source of giflib's reads: the whole file and how many bytes have been handed out so far.
struct MemoryInput {
    std::span<const uint8_t> data;
    size_t position = 0;
};

int ReadInput(GifFileType* gif, GifByteType* buffer, int length) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (length <= 0) return 0;
    // Hands out at most what is left: with 10 bytes remaining and 64 asked for it copies 10, and
    // once the data is used up it returns 0, so position never passes the data size.
    const size_t n = std::min(static_cast<size_t>(length), input->data.size() - input->position);
    if (n > 0) std::memcpy(buffer, input->data.data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

int WriteOutput(GifFileType* gif, const GifByteType* buffer, int length) {
    // UserData is the vector given to EGifOpen; each write is appended, so the vector grows into
    // the whole file.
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

// Builds the "GIF: " message from a step name plus giflib's text for the code, leaving the text
// off when giflib has none.
std::string GifError(const char* what, int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + what + (text ? std::string(": ") + text : std::string());
}

}  // namespace

// map points into the decoder's own colour tables, so it is valid only while gif is open;
// transparent is -1 unless a graphic control extension before the image sets the transparency
// flag.
struct GifReader::State {
    MemoryInput input;
    std::unique_ptr<GifFileType, DecoderCloser> gif;
    const ColorMapObject* map = nullptr;
    int transparent = -1;
};

GifReader::GifReader() : state_(std::make_unique<State>()) {}
GifReader::~GifReader() = default;

bool GifReader::Open(std::span<const uint8_t> data, std::string& error) {
    State& s = *state_;
    s.input = {data, 0};
    int code = 0;
    s.gif.reset(DGifOpen(&s.input, ReadInput, &code));
    if (!s.gif) {
        error = GifError("cannot read the header", code);
        return false;
    }
    GifFileType* gif = s.gif.get();
    // Records before the first image are read one by one: extensions are consumed, a terminator
    // means no image, and the image descriptor ends the loop with the decoder at the start of the
    // pixel data.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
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
            if (DGifGetExtension(gif, &extension, &block) == GIF_ERROR) {
                error = GifError("damaged extension", gif->Error);
                return false;
            }
            // Graphic control: flags, delay (2 bytes), transparent index.
            if (extension == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                s.transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining sub-blocks must be read until giflib returns none, or the next record
            // type would be read from inside the extension; a later graphic control extension
            // overwrites the index taken from an earlier one.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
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
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            error = GifError("damaged image descriptor", gif->Error);
            return false;
        }
        break;
    }
    // The image's local colour table wins over the file's global one; without either, indices
    // cannot be turned into colours.
    s.map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!s.map || s.map->ColorCount <= 0 || !s.map->Colors) {
        error = "GIF: no colour table";
        return false;
    }
    return true;
}

int64_t GifReader::ImageLeft() const {
    return state_->gif->Image.Left;
}
int64_t GifReader::ImageTop() const {
    return state_->gif->Image.Top;
}
int64_t GifReader::ImageWidth() const {
    return state_->gif->Image.Width;
}
int64_t GifReader::ImageHeight() const {
    return state_->gif->Image.Height;
}

int64_t GifReader::ScreenWidth() const {
    const GifFileType& gif = *state_->gif;
    // A screen size with a zero side is replaced by the image's far edge: an image at left 10 and
    // 100 wide gives a screen 110 wide.
    if (gif.SWidth > 0 && gif.SHeight > 0) return gif.SWidth;
    return ImageLeft() + ImageWidth();
}

int64_t GifReader::ScreenHeight() const {
    const GifFileType& gif = *state_->gif;
    if (gif.SWidth > 0 && gif.SHeight > 0) return gif.SHeight;
    return ImageTop() + ImageHeight();
}

bool GifReader::HasTransparency() const {
    // covers holds only when the image starts at the screen's corner and reaches its far edges; a
    // 100x50 image at 0,0 on a 100x50 screen with no transparent index gives false.
    const bool covers = ImageLeft() == 0 && ImageTop() == 0 && ImageWidth() >= ScreenWidth() &&
                        ImageHeight() >= ScreenHeight();
    return state_->transparent >= 0 || !covers;
}

bool GifReader::ReadBgra(uint8_t* pixels, size_t stride, std::string& error) {
    State& s = *state_;
    GifFileType* gif = s.gif.get();
    const GifImageDesc& desc = gif->Image;
    const int64_t screenWidth = ScreenWidth();
    const int64_t screenHeight = ScreenHeight();
    // The whole screen is cleared to transparent black first, since the image may cover only part
    // of it; stride must be at least four bytes per screen pixel.
    for (int64_t y = 0; y < screenHeight; ++y)
        std::memset(pixels + y * stride, 0, static_cast<size_t>(screenWidth) * 4);

    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    auto place = [&](int row) {
        const int64_t y = static_cast<int64_t>(desc.Top) + row;
        // Rows and columns outside the screen are skipped, which happens when the file's screen is
        // smaller than the image's far edge.
        if (y < 0 || y >= screenHeight) return;
        uint8_t* d = pixels + y * stride;
        for (int x = 0; x < desc.Width; ++x) {
            const int64_t px = static_cast<int64_t>(desc.Left) + x;
            if (px < 0 || px >= screenWidth) continue;
            const int index = line[static_cast<size_t>(x)];
            uint8_t* p = d + px * 4;
            // An index is 0 to 255, so a transparent of -1 never matches and every pixel gets a
            // colour.
            if (index == s.transparent) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (index < s.map->ColorCount) {
                const GifColorType& c = s.map->Colors[index];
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
    // Interlaced data arrives in four passes (rows 0, 8, 16..., then 4, 12..., then 2, 6, 10...,
    // then the odd rows); place puts each line at its true row, so an 8-row image is read as rows
    // 0, 4, 2, 6, 1, 3, 5, 7.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kPassStart[pass] : 0;
        const int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                error = GifError("truncated or damaged image data", gif->Error);
                return false;
            }
            place(row);
        }
    }
    return true;
}

bool EncodeGif(const uint8_t* indices, uint32_t width, uint32_t height,
               std::span<const uint32_t> palette, int transparentIndex, std::vector<uint8_t>& out,
               std::string& error) {
    // The colour table needs a power-of-two size of at least 2: 5 colours give 8 slots, 1 colour
    // gives 2; slots past the palette are black.
    int mapSize = 2;
    while (mapSize < static_cast<int>(palette.size())) mapSize *= 2;
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, nullptr));
    if (!map) {
        error = "out of memory";
        return false;
    }
    for (int i = 0; i < mapSize; ++i) {
        const uint32_t rgb = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        // Each entry is split by shifting and the cast keeps the low byte, so 0x00336699 gives red
        // 0x33, green 0x66, blue 0x99.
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
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), w, h, 8, 0, map.get()) == GIF_ERROR) {
        error = GifError("cannot write the screen", gif->Error);
        return false;
    }
    if (transparentIndex >= 0) {
        // Graphic control block: flags 1 sets the transparency flag, the delay is zero, then the
        // transparent slot.
        const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(transparentIndex)};
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR) {
            error = GifError("cannot write the transparency", gif->Error);
            return false;
        }
    }
    if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR) {
        error = GifError("cannot write the image", gif->Error);
        return false;
    }
    std::vector<GifPixelType> line(width);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(line.data(), indices + size_t{y} * width, line.size());
        if (EGifPutLine(gif.get(), line.data(), w) == GIF_ERROR) {
            error = GifError("cannot write the image", gif->Error);
            return false;
        }
    }
    int closeError = 0;
    // The pointer is released first so the closer does not close the file a second time;
    // EGifCloseFile writes the end of the file, and only when it succeeds does out hold a complete
    // GIF.
    if (EGifCloseFile(gif.release(), &closeError) == GIF_ERROR) {
        error = GifError("cannot finish the file", closeError);
        return false;
    }
    return true;
}

}  // namespace codecs
