#include "engine/sources/SwfReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {
namespace {

constexpr size_t kMinimumBody = 256;
constexpr uint32_t kBodyCap = 0x10000000;  // 256 MiB
constexpr uint32_t kMarker = 0x12345678;

// Bit and byte access over a body; everything past the end reads as zero.
class BodyBits {
public:
    explicit BodyBits(std::span<const uint8_t> body) : body_(body) {}

    uint8_t Byte(uint64_t offset) const { return offset < body_.size() ? body_[offset] : 0; }
    uint32_t U16(uint64_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    uint32_t U32(uint64_t offset) const {
        return U16(offset) | static_cast<uint32_t>(U16(offset + 2)) << 16;
    }

    uint32_t Bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            uint8_t byte = Byte(bitPosition_ >> 3);
            value = (value << 1) | ((byte >> (7 - (bitPosition_ & 7))) & 1);
            ++bitPosition_;
        }
        return value;
    }
    uint64_t BitsRead() const { return bitPosition_; }

private:
    std::span<const uint8_t> body_;
    uint64_t bitPosition_ = 0;
};

bool ReadFully(int fd, uint8_t* data, size_t size, size_t& got) {
    got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void ReadSwfBody(std::span<const uint8_t> body, swfinfo& info) {
    BodyBits bits(body);
    const int nbits = static_cast<int>(bits.Bits(5));
    bits.Bits(nbits);  // Xmin
    const uint32_t xMax = bits.Bits(nbits);
    bits.Bits(nbits);  // Ymin
    const uint32_t yMax = bits.Bits(nbits);
    info.FrameWidth = static_cast<int32_t>(xMax / 20);
    info.FrameHeight = static_cast<int32_t>(yMax / 20);

    const uint64_t p = (bits.BitsRead() + 7) / 8;
    info.FrameRateRemainder = bits.Byte(p);
    info.FrameRate = bits.Byte(p + 1);
    info.FrameCount = static_cast<int32_t>(bits.U16(p + 2));

    uint64_t q = p + 4;
    while (q + 8 < body.size()) {
        const uint32_t header = bits.U16(q);
        const uint32_t code = header >> 6;
        uint64_t headerSize = 2;
        uint64_t length = header & 0x3F;
        if (length == 0x3F) {
            headerSize = 6;
            length = bits.U32(q + 2);
        }
        if (code == 0) break;
        if (code == 9) {
            // The colour follows the tag header, short or long.
            const uint64_t rgb = q + headerSize;
            info.BkColor |= static_cast<int32_t>(bits.Byte(rgb) << 16 | bits.Byte(rgb + 1) << 8 |
                                                 bits.Byte(rgb + 2));
        }
        q += headerSize + length;
    }
}

extern "C" int ReadSwfInfo(const char16_t* widePath, swfinfo* info) {
    std::memset(info, 0, sizeof(*info));
    const std::string path = ToUtf8(View(widePath));

    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        LogMessage(kLogError, "Faild to load file:%s\n", path.c_str());
        return -1;
    }
    // Sizes are 32-bit; a file of 4 GiB or more is not a movie we can hold.
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(UINT32_MAX)) {
        LogMessage(kLogError, "Faild to seek file:%s\n", path.c_str());
        return -1;
    }
    const size_t fileSize = static_cast<size_t>(st.st_size);

    uint8_t head[8] = {};
    size_t got = 0;
    if (!ReadFully(fd.get(), head, sizeof(head), got)) got = 0;
    info->Version = head[3];
    info->FileLength = static_cast<int32_t>(head[4] | head[5] << 8 | head[6] << 16 |
                                            static_cast<uint32_t>(head[7]) << 24);

    const bool plain = head[0] == 'F' && head[1] == 'W' && head[2] == 'S';
    const bool zlib = head[0] == 'C' && head[1] == 'W' && head[2] == 'S' && head[3] >= 6;
    if (!plain && !zlib) {
        char signature[4] = {static_cast<char>(head[0]), static_cast<char>(head[1]),
                             static_cast<char>(head[2]), 0};
        LogMessage(kLogError, "Error Signature=%s\n", signature);
        return -1;
    }

    std::vector<uint8_t> rest(fileSize > 8 ? fileSize - 8 : 0);
    size_t restRead = 0;
    if (!ReadFully(fd.get(), rest.data(), rest.size(), restRead)) restRead = 0;
    if (restRead < kMinimumBody) {
        LogMessage(kLogError, "Error File Size=%d\n", static_cast<int>(restRead));
        return -1;
    }
    fd.Close();
    rest.resize(restRead);

    if (plain) {
        ReadSwfBody(rest, *info);
        return 0;
    }

    const uint32_t capacity = std::min(static_cast<uint32_t>(info->FileLength), kBodyCap);
    std::vector<uint8_t> body(std::max<size_t>(capacity, 8), 0);
    std::memcpy(body.data(), &kMarker, 4);
    std::memcpy(body.data() + 4, &kMarker, 4);
    uLongf bodyLength = capacity;
    const int result = ::uncompress(body.data(), &bodyLength, rest.data(),
                                    static_cast<uLong>(rest.size()));
    // A stream that stops early (truncated or damaged) still counts for what it produced; the
    // rest of the body reads as zero.
    if (result != Z_OK) bodyLength = capacity;
    rest.clear();
    rest.shrink_to_fit();
    if (bodyLength < kMinimumBody) {
        LogMessage(kLogError, "Error File Size=%d\n", static_cast<int>(bodyLength));
        return -1;
    }
    uint32_t first;
    uint32_t second;
    std::memcpy(&first, body.data(), 4);
    std::memcpy(&second, body.data() + 4, 4);
    if (first == kMarker && second == kMarker) {
        LogMessage(kLogError, "Faild(%d) to uncompressfile:%s\n", result, path.c_str());
        return -1;
    }
    ReadSwfBody(std::span<const uint8_t>(body.data(), bodyLength), *info);
    return 0;
}

}  // namespace mervane
