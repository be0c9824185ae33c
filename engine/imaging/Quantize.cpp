#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine/imaging/Quantize_p.h"

namespace mervane::imaging {
namespace {

constexpr int kBits = 6;
constexpr int kSide = 1 << kBits;
constexpr int kCells = kSide * kSide * kSide;

inline int Cell(int r, int g, int b) {
    return (r << (2 * kBits)) | (g << kBits) | b;
}
inline int CellOf(const uint8_t* p) {
    return Cell(p[2] >> (8 - kBits), p[1] >> (8 - kBits), p[0] >> (8 - kBits));
}
inline uint32_t Rgb(const uint8_t* p) {
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

struct Histogram {
    std::vector<uint32_t> count = std::vector<uint32_t>(kCells, 0);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(kCells);
};

struct Box {
    std::array<int, 3> lo{};
    std::array<int, 3> hi{};  // inclusive
    uint64_t pixels = 0;
};

template <typename F>
void ForEachCell(const Box& box, F&& f) {
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) f(r, g, b, Cell(r, g, b));
}

// Shrinks the box to the occupied cells and counts its pixels.
void Fit(const Histogram& h, Box& box) {
    Box fitted;
    fitted.lo = {kSide, kSide, kSide};
    fitted.hi = {-1, -1, -1};
    ForEachCell(box, [&](int r, int g, int b, int cell) {
        if (!h.count[cell]) return;
        const int c[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
            fitted.lo[i] = std::min(fitted.lo[i], c[i]);
            fitted.hi[i] = std::max(fitted.hi[i], c[i]);
        }
        fitted.pixels += h.count[cell];
    });
    box = fitted;
}

int LongestAxis(const Box& box) {
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (box.hi[i] - box.lo[i] > box.hi[axis] - box.lo[axis]) axis = i;
    return axis;
}

// Splits box at the weighted median of its longest axis; false when it is a single cell.
bool Split(const Histogram& h, Box& box, Box& other) {
    const int axis = LongestAxis(box);
    if (box.hi[axis] == box.lo[axis]) return false;
    std::vector<uint64_t> planes(kSide, 0);
    ForEachCell(box, [&](int r, int g, int b, int cell) {
        const int c[3] = {r, g, b};
        planes[c[axis]] += h.count[cell];
    });
    uint64_t below = 0;
    int cut = box.lo[axis];
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
        below += planes[v];
        cut = v;
        if (below * 2 >= box.pixels) break;
    }
    other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    Fit(h, box);
    Fit(h, other);
    return true;
}

uint32_t Distance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255);
    const int dg = static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255);
    const int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

}  // namespace

IndexedPicture QuantizePicture(const Picture& picture, int maxColours) {
    IndexedPicture result;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    result.indices.assign(count, 0);
    maxColours = std::clamp(maxColours, 2, 256);

    auto transparent = [&](const uint8_t* p) { return picture.hasAlpha && p[3] < 128; };
    bool anyTransparent = false;
    for (size_t i = 0; i < count && !anyTransparent; ++i)
        anyTransparent = transparent(&picture.pixels[i * 4]);
    const int colourSlots = maxColours - (anyTransparent ? 1 : 0);

    // Exact palette when the picture has few enough colours.
    std::unordered_map<uint32_t, uint8_t> exact;
    bool fits = true;
    for (size_t i = 0; i < count && fits; ++i) {
        const uint8_t* p = &picture.pixels[i * 4];
        if (transparent(p)) continue;
        const uint32_t rgb = Rgb(p);
        if (exact.count(rgb)) continue;
        if (static_cast<int>(exact.size()) == colourSlots) {
            fits = false;
            break;
        }
        exact.emplace(rgb, static_cast<uint8_t>(exact.size()));
    }
    if (fits) {
        result.palette.resize(exact.size());
        for (const auto& [rgb, index] : exact) result.palette[index] = rgb;
        if (anyTransparent) {
            result.transparentIndex = static_cast<int>(result.palette.size());
            result.palette.push_back(0);
        }
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = &picture.pixels[i * 4];
            result.indices[i] =
                transparent(p) ? static_cast<uint8_t>(result.transparentIndex) : exact[Rgb(p)];
        }
        if (result.palette.empty()) result.palette.push_back(0);
        return result;
    }

    Histogram h;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &picture.pixels[i * 4];
        if (transparent(p)) continue;
        const int cell = CellOf(p);
        h.count[cell]++;
        h.sum[cell][0] += p[2];
        h.sum[cell][1] += p[1];
        h.sum[cell][2] += p[0];
    }
    std::vector<Box> boxes(1);
    boxes[0].hi = {kSide - 1, kSide - 1, kSide - 1};
    Fit(h, boxes[0]);
    while (static_cast<int>(boxes.size()) < colourSlots) {
        // Split the box with the most pixels times extent, so dense and wide boxes go first.
        int best = -1;
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int axis = LongestAxis(boxes[i]);
            const uint64_t extent = static_cast<uint64_t>(boxes[i].hi[axis] - boxes[i].lo[axis]);
            const uint64_t score = boxes[i].pixels * extent;
            if (score > bestScore) {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        if (best < 0) break;
        Box other;
        if (!Split(h, boxes[best], other)) break;
        boxes.push_back(other);
    }
    for (const Box& box : boxes) {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        ForEachCell(box, [&](int, int, int, int cell) {
            n += h.count[cell];
            r += h.sum[cell][0];
            g += h.sum[cell][1];
            b += h.sum[cell][2];
        });
        if (!n) continue;
        result.palette.push_back(static_cast<uint32_t>(((r + n / 2) / n) << 16 |
                                                       ((g + n / 2) / n) << 8 | ((b + n / 2) / n)));
    }
    if (anyTransparent) {
        result.transparentIndex = static_cast<int>(result.palette.size());
        result.palette.push_back(0);
    }
    const size_t opaqueEntries = result.palette.size() - (anyTransparent ? 1 : 0);

    std::vector<int16_t> nearest(kCells, -1);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &picture.pixels[i * 4];
        if (transparent(p)) {
            result.indices[i] = static_cast<uint8_t>(result.transparentIndex);
            continue;
        }
        const int cell = CellOf(p);
        if (nearest[cell] < 0) {
            const uint64_t n = h.count[cell];
            const uint32_t mean = static_cast<uint32_t>(((h.sum[cell][0] + n / 2) / n) << 16 |
                                                        ((h.sum[cell][1] + n / 2) / n) << 8 |
                                                        ((h.sum[cell][2] + n / 2) / n));
            uint32_t bestDistance = UINT32_MAX;
            for (size_t e = 0; e < opaqueEntries; ++e) {
                const uint32_t d = Distance(mean, result.palette[e]);
                if (d < bestDistance) {
                    bestDistance = d;
                    nearest[cell] = static_cast<int16_t>(e);
                }
            }
        }
        result.indices[i] = static_cast<uint8_t>(nearest[cell]);
    }
    return result;
}

}  // namespace mervane::imaging
