#include "engine/sources/SwfReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"
#include "flash/swf/ByteReader.h"
#include "flash/swf/Compression.h"
#include "flash/swf/TagCodes.h"

namespace mervane {
namespace {

using flash::swf::ByteReader;
using flash::swf::DecodeStatus;
using flash::swf::InflateZlib;
using flash::swf::Rgba;
using flash::swf::TagCode;

constexpr size_t kMinimumBody = 256;
constexpr uint32_t kBodyCap = 0x10000000;  // 256 MiB
// The first eight bytes of the body buffer before inflating: still there afterwards when the
// stream produced nothing in their place.
constexpr uint8_t kMarker[8] = {0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
// The frame rectangle (5 + 4 x 31 bits at the most), rate and count.
constexpr size_t kMaxFrameHeaderBytes = 17 + 4;

// The value zlib's uncompress() gives for an inflate that ended so: its code is in a log line.
int UncompressResult(DecodeStatus status) {
    switch (status) {
        case DecodeStatus::Complete:
            return Z_OK;
        case DecodeStatus::TooLarge:
            return Z_BUF_ERROR;
        case DecodeStatus::Truncated:
        case DecodeStatus::Corrupt:
            break;
    }
    return Z_DATA_ERROR;
}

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

void ReadSwfBody(std::span<const uint8_t> body, swfinfo& info, int32_t* actionScript) {
    // The frame header from a zero-padded copy, so that a body cut inside it reads zeros.
    std::array<uint8_t, kMaxFrameHeaderBytes> head{};
    std::copy_n(body.begin(), std::min(body.size(), head.size()), head.begin());
    ByteReader frame(head);
    const int nbits = static_cast<int>(frame.UBits(5));
    frame.UBits(nbits);  // Xmin
    const uint32_t xMax = frame.UBits(nbits);
    frame.UBits(nbits);  // Ymin
    const uint32_t yMax = frame.UBits(nbits);
    info.FrameWidth = static_cast<int32_t>(xMax / 20);
    info.FrameHeight = static_cast<int32_t>(yMax / 20);
    info.FrameRateRemainder = frame.U8();
    info.FrameRate = frame.U8();
    info.FrameCount = frame.U16();

    // The tags, while a long tag header and a colour fit before the end of the body.
    ByteReader tags(body);
    uint64_t q = frame.Position();
    bool actionScript3 = false;
    while (q + 8 < body.size()) {
        tags.Seek(static_cast<size_t>(q));
        const uint16_t header = tags.U16();
        uint64_t length = header & 0x3F;
        if (length == 0x3F) length = tags.U32();
        const uint64_t tagBody = tags.Position();
        const auto code = static_cast<TagCode>(header >> 6);
        if (code == TagCode::End) break;
        if (code == TagCode::SetBackgroundColor) {
            const Rgba color = tags.Rgb();
            info.BkColor |= static_cast<int32_t>(color.r << 16 | color.g << 8 | color.b);
        } else if (code == TagCode::FileAttributes && length >= 1) {
            actionScript3 = actionScript3 || (tags.U8() & 0x08) != 0;
        } else if (code == TagCode::DoABC || code == TagCode::DoABCLegacy) {
            actionScript3 = true;
        }
        q = tagBody + length;
    }
    if (actionScript) *actionScript = actionScript3 ? 3 : 1;
}

namespace {

// ReadSwfInfo's work, with the scripts' language besides (3 or 1, see ReadSwfBody).
int ReadSwfSummary(const char16_t* widePath, swfinfo* info, int32_t* actionScript) {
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
        ReadSwfBody(rest, *info, actionScript);
        return 0;
    }

    const uint32_t capacity = std::min(static_cast<uint32_t>(info->FileLength), kBodyCap);
    std::vector<uint8_t> body;
    const DecodeStatus status = InflateZlib(rest, capacity, body);
    const int result = UncompressResult(status);
    rest.clear();
    rest.shrink_to_fit();
    // A stream that stops early (truncated or damaged) still counts for what it produced; the
    // rest of the body reads as zero, apart from marker bytes where it produced none of the
    // first eight.
    const size_t produced = body.size();
    const size_t bodyLength = status == DecodeStatus::Complete ? produced : capacity;
    if (bodyLength < kMinimumBody) {
        LogMessage(kLogError, "Error File Size=%d\n", static_cast<int>(bodyLength));
        return -1;
    }
    body.resize(bodyLength, 0);
    for (size_t i = produced; i < sizeof(kMarker); ++i) body[i] = kMarker[i];
    if (std::equal(std::begin(kMarker), std::end(kMarker), body.begin())) {
        LogMessage(kLogError, "Faild(%d) to uncompressfile:%s\n", result, path.c_str());
        return -1;
    }
    ReadSwfBody(body, *info, actionScript);
    return 0;
}

}  // namespace

extern "C" int ReadSwfInfo(const char16_t* widePath, swfinfo* info) {
    int32_t actionScript = 0;
    const int result = ReadSwfSummary(widePath, info, &actionScript);
    if (result == 0 && actionScript == 3) {
        LogMessage(kLogWarning, "%s\n", kActionScript3Warning);
    }
    return result;
}

extern "C" int32_t ReadSwfActionScript(const char16_t* widePath) {
    swfinfo info;
    int32_t actionScript = 0;
    return ReadSwfSummary(widePath, &info, &actionScript) == 0 ? actionScript : -1;
}

}  // namespace mervane
