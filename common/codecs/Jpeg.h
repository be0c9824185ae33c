// JPEG through libjpeg-turbo. libjpeg reports errors by a long jump; every function that calls
// into the library sets its own jump target and holds no C++ object, so nothing with a
// destructor is ever skipped. Every error text from the library begins "JPEG: ".
//
// Decoding gives opaque BGRA; CMYK and YCCK files are converted (Adobe's writers store the
// samples inverted, told by their APP14 marker). Working memory is bounded, and so is the number
// of progressive scans ("too many JPEG scans").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace codecs {

// What the reader does with data that is cut short or damaged.
enum class JpegDamage {
    Refuse,       // an error, as for a picture the user chose
    ShowDecoded,  // what decoded is kept and rows never reached stay opaque black, as Flash shows
};

// Reads a JPEG stream held in memory in two steps, so that the caller can check the size and
// make room for the pixels in between. `data` must outlive the reader.
class JpegReader {
public:
    explicit JpegReader(JpegDamage damage);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Reads the header; false with the error when the data is not a JPEG image.
    bool Open(std::span<const uint8_t> data, std::string& error);
    uint32_t Width() const;
    uint32_t Height() const;
    // Decodes every row as opaque BGRA into rows `stride` bytes apart.
    bool ReadBgra(uint8_t* pixels, size_t stride, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes width x height BGRX pixels (rows `stride` bytes apart, the fourth byte ignored) at
// `quality` (clamped to 0..100) into `out`.
bool EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, int quality,
                std::vector<uint8_t>& out, std::string& error);

}  // namespace codecs
