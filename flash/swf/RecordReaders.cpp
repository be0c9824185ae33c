// Filters, blend modes, sound info and clip actions.
#include <string>

#include "flash/swf/RecordReaders_p.h"

namespace flash::swf::detail {

namespace {

struct FilterCommon {
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false, composite = true, onTop = false;
    uint8_t passes = 1;
};

// The tail shared by bevel and gradient filters: blur, angle, distance, strength, four flags and
// a 4-bit pass count.
FilterCommon ReadBevelTail(ByteReader& r) {
    FilterCommon c;
    c.blurX = r.Fixed16();
    c.blurY = r.Fixed16();
    c.angle = r.Fixed16();
    c.distance = r.Fixed16();
    c.strength = r.Fixed8();
    c.inner = r.Flag();
    c.knockout = r.Flag();
    c.composite = r.Flag();
    c.onTop = r.Flag();
    c.passes = static_cast<uint8_t>(r.UBits(4));
    r.AlignToByte();
    return c;
}

GradientFilter ReadGradientFilter(ByteReader& r) {
    GradientFilter g;
    const size_t count = r.U8();
    if (count > r.Remaining() / 5) {
        r.Fail("gradient filter colour count past the end");
        return g;
    }
    g.stops.resize(count);
    for (auto& stop : g.stops) stop.color = r.RgbaColor();
    for (auto& stop : g.stops) stop.ratio = r.U8();
    FilterCommon c = ReadBevelTail(r);
    g.blurX = c.blurX;
    g.blurY = c.blurY;
    g.angle = c.angle;
    g.distance = c.distance;
    g.strength = c.strength;
    g.innerShadow = c.inner;
    g.knockout = c.knockout;
    g.compositeSource = c.composite;
    g.onTop = c.onTop;
    g.passes = c.passes;
    return g;
}

}  // namespace

std::vector<Filter> ReadFilterList(ByteReader& r) {
    std::vector<Filter> filters;
    const int count = r.U8();
    for (int i = 0; i < count && r.Ok(); ++i) {
        const uint8_t id = r.U8();
        if (!r.Ok()) break;
        switch (id) {
            case 0: {
                DropShadowFilter f;
                f.color = r.RgbaColor();
                f.blurX = r.Fixed16();
                f.blurY = r.Fixed16();
                f.angle = r.Fixed16();
                f.distance = r.Fixed16();
                f.strength = r.Fixed8();
                f.innerShadow = r.Flag();
                f.knockout = r.Flag();
                f.compositeSource = r.Flag();
                f.passes = static_cast<uint8_t>(r.UBits(5));
                r.AlignToByte();
                filters.emplace_back(f);
                break;
            }
            case 1: {
                BlurFilter f;
                f.blurX = r.Fixed16();
                f.blurY = r.Fixed16();
                f.passes = static_cast<uint8_t>(r.UBits(5));
                r.AlignToByte();
                filters.emplace_back(f);
                break;
            }
            case 2: {
                GlowFilter f;
                f.color = r.RgbaColor();
                f.blurX = r.Fixed16();
                f.blurY = r.Fixed16();
                f.strength = r.Fixed8();
                f.innerGlow = r.Flag();
                f.knockout = r.Flag();
                f.compositeSource = r.Flag();
                f.passes = static_cast<uint8_t>(r.UBits(5));
                r.AlignToByte();
                filters.emplace_back(f);
                break;
            }
            case 3: {
                BevelFilter f;
                // Files store the highlight colour first, whatever the format documents say.
                f.highlightColor = r.RgbaColor();
                f.shadowColor = r.RgbaColor();
                FilterCommon c = ReadBevelTail(r);
                f.blurX = c.blurX;
                f.blurY = c.blurY;
                f.angle = c.angle;
                f.distance = c.distance;
                f.strength = c.strength;
                f.innerShadow = c.inner;
                f.knockout = c.knockout;
                f.compositeSource = c.composite;
                f.onTop = c.onTop;
                f.passes = c.passes;
                filters.emplace_back(f);
                break;
            }
            case 4:
                filters.emplace_back(GradientGlowFilter{ReadGradientFilter(r)});
                break;
            case 5: {
                ConvolutionFilter f;
                f.matrixX = r.U8();
                f.matrixY = r.U8();
                f.divisor = r.Float();
                f.bias = r.Float();
                const size_t cells = size_t{f.matrixX} * f.matrixY;
                if (cells > r.Remaining() / 4) {
                    r.Fail("convolution matrix past the end");
                    break;
                }
                f.matrix.resize(cells);
                for (float& v : f.matrix) v = r.Float();
                f.defaultColor = r.RgbaColor();
                r.UBits(6);
                f.clamp = r.Flag();
                f.preserveAlpha = r.Flag();
                filters.emplace_back(std::move(f));
                break;
            }
            case 6: {
                ColorMatrixFilter f;
                for (float& v : f.matrix) v = r.Float();
                filters.emplace_back(f);
                break;
            }
            case 7:
                filters.emplace_back(GradientBevelFilter{ReadGradientFilter(r)});
                break;
            default:
                r.Fail("unknown filter id " + std::to_string(id));
                break;
        }
    }
    return filters;
}

BlendMode ReadBlendMode(ByteReader& r) {
    return static_cast<BlendMode>(r.U8());
}

SoundInfo ReadSoundInfo(ByteReader& r) {
    SoundInfo info;
    r.UBits(2);
    info.syncStop = r.Flag();
    info.syncNoMultiple = r.Flag();
    const bool hasEnvelope = r.Flag();
    const bool hasLoops = r.Flag();
    const bool hasOutPoint = r.Flag();
    const bool hasInPoint = r.Flag();
    if (hasInPoint) info.inPoint = r.U32();
    if (hasOutPoint) info.outPoint = r.U32();
    if (hasLoops) info.loopCount = r.U16();
    if (hasEnvelope) {
        const size_t count = r.U8();
        std::vector<SoundEnvelopePoint> points;
        for (size_t i = 0; i < count && r.Ok(); ++i) {
            SoundEnvelopePoint p;
            p.position44 = r.U32();
            p.leftLevel = r.U16();
            p.rightLevel = r.U16();
            if (r.Ok()) points.push_back(p);
        }
        info.envelope = std::move(points);
    }
    return info;
}

ClipActions ReadClipActions(ByteReader& r, uint8_t swfVersion) {
    ClipActions clip;
    const bool wideFlags = swfVersion >= 6;
    auto readFlags = [&]() -> uint32_t {
        // File order: the first byte holds the most significant flags.
        uint32_t flags = uint32_t(r.U8()) << 24;
        flags |= uint32_t(r.U8()) << 16;
        if (wideFlags) {
            flags |= uint32_t(r.U8()) << 8;
            flags |= r.U8();
        }
        return flags;
    };
    r.U16();  // reserved
    clip.allEvents = readFlags();
    while (r.Ok()) {
        if (r.AtEnd()) break;  // a missing end flag ends the list
        const uint32_t events = readFlags();
        if (!r.Ok() || events == 0) break;
        ClipActionRecord record;
        record.events = events;
        uint32_t size = r.U32();
        if (events & ClipEvent::KeyPress) {
            record.keyCode = r.U8();
            if (size > 0) --size;
        }
        if (size > r.Remaining()) {
            r.Fail("clip action record past the end");
            break;
        }
        auto actions = r.Bytes(size);
        record.actions.assign(actions.begin(), actions.end());
        clip.records.push_back(std::move(record));
    }
    return clip;
}

}  // namespace flash::swf::detail
