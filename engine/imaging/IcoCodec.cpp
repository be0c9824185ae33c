// ICO files: a directory of images, each a bitmap with an AND mask or a whole PNG file. The
// largest image (then the deepest) is decoded; when it is damaged the next best one is tried.
#include <algorithm>

#include "engine/imaging/Codecs_p.h"

namespace mervane::imaging {
namespace {

struct IconEntry {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

constexpr size_t kIconDirBytes = 6;
constexpr size_t kIconEntryBytes = 16;

}  // namespace

bool DecodeIco(std::span<const uint8_t> data, Picture& out, std::string& error) {
    if (!Has(data, 0, kIconDirBytes) || Le16(&data[0]) != 0 || Le16(&data[2]) != 1) {
        error = "not an icon file";
        return false;
    }
    const uint16_t count = Le16(&data[4]);
    if (count == 0) {
        error = "icon file holds no images";
        return false;
    }
    std::vector<IconEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = kIconDirBytes + static_cast<size_t>(i) * kIconEntryBytes;
        if (!Has(data, at, kIconEntryBytes)) break;
        const uint8_t* e = &data[at];
        IconEntry entry;
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        entry.bitCount = Le16(&e[6]);
        entry.size = Le32(&e[8]);
        entry.offset = Le32(&e[12]);
        if (entry.size == 0 || !Has(data, entry.offset, entry.size)) continue;
        entries.push_back(entry);
    }
    if (entries.empty()) {
        error = "icon directory is truncated or points outside the file";
        return false;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry& a, const IconEntry& b) {
        const uint32_t areaA = a.width * a.height, areaB = b.width * b.height;
        if (areaA != areaB) return areaA > areaB;
        return a.bitCount > b.bitCount;
    });

    std::string firstError;
    for (const IconEntry& entry : entries) {
        std::span<const uint8_t> image = data.subspan(entry.offset, entry.size);
        Picture picture;
        std::string imageError;
        static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        const bool png = image.size() >= 8 &&
                         std::equal(image.begin(), image.begin() + 8, std::begin(kPngSignature));
        const bool ok =
            png ? DecodePng(image, picture, imageError) : DecodeIconDib(image, picture, imageError);
        if (ok) {
            picture.hasAlpha = true;
            out = std::move(picture);
            return true;
        }
        if (firstError.empty()) firstError = imageError;
    }
    error = "icon image: " + firstError;
    return false;
}

}  // namespace mervane::imaging
