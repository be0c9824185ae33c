// Writes the demo movie bundled with Reelwright: 640x480 at 25 frames per second, ten seconds,
// showing what the player draws: gradients (linear, radial, focal), a morph, a nested animated
// sprite, a bitmap with alpha, text in an embedded font, a moving mask, transparency, a colour
// transform fade and a drop shadow; with a soundtrack: a melody streamed with the frames and
// event sounds on cues of the animation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "flash/swf/Compression.h"
#include "flash/swf/Types.h"
#include "flash/swf/Writer.h"

namespace {

using namespace flash::swf;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 250;
constexpr int kTwips = 20;

// ---- Shape building -----------------------------------------------------------------------

// Collects edge records with the pen position, in twips.
class Path {
public:
    void Style(uint32_t fill0, uint32_t fill1, uint32_t line) {
        StyleChangeRecord change;
        change.fillStyle0 = fill0;
        change.fillStyle1 = fill1;
        change.lineStyle = line;
        records_.push_back(change);
    }
    void MoveTo(int32_t x, int32_t y) {
        StyleChangeRecord change;
        change.moveTo = std::make_pair(x, y);
        records_.push_back(change);
        x_ = x;
        y_ = y;
    }
    void LineTo(int32_t x, int32_t y) {
        records_.push_back(StraightEdgeRecord{x - x_, y - y_});
        x_ = x;
        y_ = y;
    }
    void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
        records_.push_back(CurvedEdgeRecord{cx - x_, cy - y_, x - cx, y - cy});
        x_ = x;
        y_ = y;
    }
    void Rectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
        MoveTo(x, y);
        LineTo(x + w, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
        LineTo(x, y);
    }
    // A circle of eight quadratic arcs, clockwise on screen.
    void Circle(int32_t cx, int32_t cy, int32_t r) {
        const double step = std::numbers::pi / 4;
        const double control = r / std::cos(step / 2);
        MoveTo(cx + r, cy);
        for (int i = 0; i < 8; ++i) {
            double mid = step * i + step / 2;
            double end = step * (i + 1);
            CurveTo(cx + static_cast<int32_t>(std::lround(control * std::cos(mid))),
                    cy + static_cast<int32_t>(std::lround(control * std::sin(mid))),
                    cx + static_cast<int32_t>(std::lround(r * std::cos(end))),
                    cy + static_cast<int32_t>(std::lround(r * std::sin(end))));
        }
    }
    void Polygon(const std::vector<std::pair<int32_t, int32_t>>& points) {
        MoveTo(points[0].first, points[0].second);
        for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].first, points[i].second);
        LineTo(points[0].first, points[0].second);
    }
    ShapeRecords Take() { return std::move(records_); }

private:
    ShapeRecords records_;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

FillStyle Solid(uint32_t rgba) {
    FillStyle fill;
    fill.type = FillType::Solid;
    fill.color = Rgba::FromRgba(rgba);
    return fill;
}

// A gradient over the square (x, y, size) in twips: linear left to right, or radial from its
// centre.
FillStyle GradientFill(FillType type, int32_t x, int32_t y, int32_t w, int32_t h,
                       std::vector<GradientStop> stops, double rotate = 0) {
    FillStyle fill;
    fill.type = type;
    double sx = w / 32768.0;
    double sy = h / 32768.0;
    fill.matrix.a = sx * std::cos(rotate);
    fill.matrix.b = sx * std::sin(rotate);
    fill.matrix.c = -sy * std::sin(rotate);
    fill.matrix.d = sy * std::cos(rotate);
    fill.matrix.tx = x + w / 2;
    fill.matrix.ty = y + h / 2;
    fill.gradient.stops = std::move(stops);
    return fill;
}

GradientStop Stop(uint8_t ratio, uint32_t rgba) { return {ratio, Rgba::FromRgba(rgba)}; }

TwipsRect Bounds(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, x + w, y, y + h}; }

Tag MakeTag(TagBody body) {
    Tag tag;
    tag.body = std::move(body);
    return tag;
}

DefineShape Shape(uint16_t id, TwipsRect bounds, std::vector<FillStyle> fills,
                  std::vector<LineStyle> lines, ShapeRecords records) {
    DefineShape shape;
    shape.id = id;
    shape.version = 4;
    shape.bounds = bounds;
    shape.edgeBounds = bounds;
    shape.usesScalingStrokes = !lines.empty();
    shape.styles.fills = std::move(fills);
    shape.styles.lines = std::move(lines);
    shape.records = std::move(records);
    return shape;
}

PlaceObject Place(uint16_t depth, uint16_t id, Matrix matrix = {}) {
    PlaceObject place;
    place.version = 2;
    place.depth = depth;
    place.characterId = id;
    place.matrix = matrix;
    return place;
}

PlaceObject Move(uint16_t depth) {
    PlaceObject place;
    place.version = 2;
    place.depth = depth;
    place.move = true;
    return place;
}

Matrix Transform(double x, double y, double scale = 1.0, double angle = 0.0) {
    Matrix m;
    m.a = scale * std::cos(angle);
    m.b = scale * std::sin(angle);
    m.c = -scale * std::sin(angle);
    m.d = scale * std::cos(angle);
    m.tx = static_cast<int32_t>(std::lround(x * kTwips));
    m.ty = static_cast<int32_t>(std::lround(y * kTwips));
    return m;
}

// ---- The embedded font: blocky 5x7 capitals ----------------------------------------------

struct GlyphPattern {
    char code;
    const char* rows[7];
};

constexpr GlyphPattern kGlyphs[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

// Glyph units: DefineFont3 has 1024 * 20 units per em; a glyph cell is 6 x 8 pixels of 2560.
constexpr int32_t kPixel = 2560;

DefineFont MakeFont(uint16_t id) {
    DefineFont font;
    font.id = id;
    font.version = 3;
    font.name = "Reelwright Blocks";
    font.bold = true;
    FontLayout layout;
    layout.ascent = 7 * kPixel;
    layout.descent = kPixel;
    layout.leading = 0;
    for (const auto& glyph : kGlyphs) {
        Path path;
        path.Style(0, 1, 0);
        for (int row = 0; row < 7; ++row) {
            // One rectangle per run of set pixels in the row; rows run from the ascent down to the
            // baseline (y = 0).
            int col = 0;
            while (col < 5) {
                if (glyph.rows[row][col] != '#') {
                    ++col;
                    continue;
                }
                int start = col;
                while (col < 5 && glyph.rows[row][col] == '#') ++col;
                path.Rectangle(start * kPixel, (row - 7) * kPixel, (col - start) * kPixel, kPixel);
            }
        }
        font.glyphs.push_back(path.Take());
        font.codeTable.push_back(static_cast<uint16_t>(glyph.code));
        layout.advances.push_back(static_cast<int16_t>(6 * kPixel));
        layout.bounds.push_back({0, 5 * kPixel, -7 * kPixel, 0});
    }
    font.layout = layout;
    return font;
}

DefineText MakeText(uint16_t id, uint16_t fontId, const std::string& text, int heightPixels,
                    uint32_t rgba) {
    DefineText def;
    def.id = id;
    def.version = 2;
    const int32_t height = heightPixels * kTwips;
    const int32_t advance = height * 6 / 8;
    def.bounds = {0, advance * static_cast<int32_t>(text.size()), -height, height / 8};
    TextRecord record;
    record.fontId = fontId;
    record.color = Rgba::FromRgba(rgba);
    record.xOffset = 0;
    record.yOffset = 0;
    record.height = static_cast<uint16_t>(height);
    for (char c : text) {
        uint32_t index = 0;
        for (size_t i = 0; i < std::size(kGlyphs); ++i) {
            if (kGlyphs[i].code == c) index = static_cast<uint32_t>(i);
        }
        record.glyphs.push_back({index, advance});
    }
    def.records.push_back(record);
    return def;
}

// ---- The bitmap: a 64x64 plasma disc with soft alpha edges -------------------------------

DefineBitsLossless MakeBitmap(uint16_t id) {
    constexpr int size = 64;
    std::vector<uint8_t> argb;
    argb.reserve(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = (x - 31.5) / 31.5;
            double dy = (y - 31.5) / 31.5;
            double r = std::sqrt(dx * dx + dy * dy);
            double alpha = std::clamp((1.0 - r) * 4.0, 0.0, 1.0);
            double v = std::sin(x * 0.35) + std::sin(y * 0.27) + std::sin((x + y) * 0.2);
            auto channel = [&](double phase) {
                return (0.5 + 0.5 * std::sin(v * 1.4 + phase)) * 255.0 * alpha;
            };
            // Premultiplied ARGB, as DefineBitsLossless2 stores it.
            argb.push_back(static_cast<uint8_t>(std::lround(alpha * 255.0)));
            argb.push_back(static_cast<uint8_t>(std::lround(channel(0.0))));
            argb.push_back(static_cast<uint8_t>(std::lround(channel(2.1))));
            argb.push_back(static_cast<uint8_t>(std::lround(channel(4.2))));
        }
    }
    DefineBitsLossless bitmap;
    bitmap.id = id;
    bitmap.version = 2;
    bitmap.format = LosslessFormat::Rgb24;
    bitmap.width = size;
    bitmap.height = size;
    bitmap.zlibData = DeflateZlib(argb);
    return bitmap;
}

// ---- The soundtrack -----------------------------------------------------------------------

// Sound is mono 16-bit: the streamed melody at 11025 Hz (its partials stay below 4.5 kHz, and the
// stream is most of the movie's bytes), the event sounds at 22050 Hz for the chime's high partials.
constexpr int kFramesPerSecond = 25;
constexpr int kStreamRate = 11025;
constexpr uint8_t kStreamRateIndex = 1;  // 11 kHz
constexpr int kSamplesPerFrame = kStreamRate / kFramesPerSecond;
constexpr int kEventRate = 22050;
constexpr uint8_t kEventRateIndex = 2;  // 22 kHz

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A sound built up in floating point, then scaled to its peak level.
class Synth {
public:
    Synth(int rate, double seconds)
        : rate_(rate), samples_(static_cast<size_t>(std::lround(seconds * rate)), 0.0) {}

    // One note: partials as (multiple of the frequency, level), a linear attack, then an
    // exponential decay that is quicker for the higher partials, as a struck string or bell
    // sounds; a short release at its end keeps a cut-off note from clicking.
    void Note(double start, double length, double hz, double level, double attack, double decay,
              std::initializer_list<std::pair<double, double>> partials) {
        constexpr double kRelease = 0.02;
        const size_t first = static_cast<size_t>(std::lround(start * rate_));
        const size_t count = static_cast<size_t>(std::lround(length * rate_));
        for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
            const double t = double(i) / rate_;
            double envelope = std::min(1.0, t / attack);
            envelope *= std::min(1.0, (length - t) / kRelease);
            double value = 0;
            for (const auto& [multiple, partialLevel] : partials) {
                if (hz * multiple >= rate_ / 2.0) continue;
                value += partialLevel * std::exp(-t * multiple / decay) *
                         std::sin(2 * std::numbers::pi * hz * multiple * t);
            }
            samples_[first + i] += level * envelope * value;
        }
    }

    // Fades the last `seconds` out, so that the sound ends (and a loop restarts) in silence.
    void FadeOut(double seconds) {
        const size_t count = std::min(samples_.size(), size_t(std::lround(seconds * rate_)));
        for (size_t i = 0; i < count; ++i) {
            samples_[samples_.size() - count + i] *= 1.0 - double(i + 1) / count;
        }
    }

    // Little-endian 16-bit samples scaled so that the loudest is `peak` of full scale.
    Bytes Pcm16(double peak) const {
        double loudest = 0;
        for (double s : samples_) loudest = std::max(loudest, std::abs(s));
        const double scale = loudest > 0 ? peak * 32767 / loudest : 0;
        Bytes out;
        out.reserve(samples_.size() * 2);
        for (double s : samples_) {
            const auto v = static_cast<int16_t>(std::lround(s * scale));
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        return out;
    }
    uint32_t Count() const { return static_cast<uint32_t>(samples_.size()); }

private:
    int rate_;
    std::vector<double> samples_;
};

// The melody of the whole movie: five bars at 120 beats a minute (a bar is two seconds, fifty
// frames), C - Am - F - G - C, each with a bass note, an arpeggio in eighths and a tune on top.
// Peaks at -6 dBFS, leaving room for the event sounds.
Bytes Melody() {
    constexpr double kBeat = 0.5;
    constexpr double kBar = 4 * kBeat;
    struct Bar {
        int bass;
        int chord[4];
        struct {
            double beat, beats;
            int midi;
        } tune[3];
    };
    constexpr Bar kBars[] = {
        {48, {60, 64, 67, 72}, {{0, 2, 76}, {2, 1, 79}, {3, 1, 76}}},  // C: E G E
        {45, {57, 60, 64, 69}, {{0, 2, 81}, {2, 1, 79}, {3, 1, 76}}},  // Am: A G E
        {41, {53, 57, 60, 65}, {{0, 2, 77}, {2, 1, 81}, {3, 1, 79}}},  // F: F A G
        {43, {55, 59, 62, 67}, {{0, 2, 74}, {2, 1, 71}, {3, 1, 74}}},  // G: D B D
        {48, {60, 64, 67, 72}, {{0, 4, 72}, {4, 0, 0}, {4, 0, 0}}},    // C: C, held to the end
    };
    constexpr int kPattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    Synth synth(kStreamRate, double(kFrames) / kFramesPerSecond);
    for (size_t b = 0; b < std::size(kBars); ++b) {
        const Bar& bar = kBars[b];
        const double at = b * kBar;
        const bool last = b + 1 == std::size(kBars);
        synth.Note(at, kBar, NoteHz(bar.bass), 0.45, 0.04, 1.6, {{1, 1.0}, {2, 0.2}});
        // The last bar's arpeggio stops half way and lets the chord ring.
        for (int e = 0; e < (last ? 4 : 8); ++e) {
            synth.Note(at + e * kBeat / 2, last && e == 3 ? 1.5 : 0.6,
                       NoteHz(bar.chord[kPattern[e]]), 0.3, 0.006, 0.35,
                       {{1, 1.0}, {2, 0.3}, {3, 0.08}});
        }
        for (const auto& note : bar.tune) {
            if (note.beats <= 0) continue;
            // Sine with a little of the odd partials of a triangle: soft, but clear on top.
            synth.Note(at + note.beat * kBeat, note.beats * kBeat + 0.1, NoteHz(note.midi), 0.4,
                       0.03, last ? 2.0 : 1.2, {{1, 1.0}, {3, 0.11}, {5, 0.04}});
        }
    }
    synth.FadeOut(0.3);
    return synth.Pcm16(0.5);
}

// An event sound of 16-bit samples at the event rate, peaking at a quarter of full scale.
DefineSound EventSound(uint16_t id, const Synth& synth) {
    DefineSound sound;
    sound.id = id;
    sound.format = SoundFormat::PcmLittleEndian;
    sound.rate = kEventRateIndex;
    sound.is16Bit = true;
    sound.sampleCount = synth.Count();
    sound.data = synth.Pcm16(0.25);
    return sound;
}

// A bell-like chime (inharmonic partials) at E6, rung when the morph becomes a circle.
DefineSound Chime(uint16_t id) {
    Synth synth(kEventRate, 1.5);
    synth.Note(0, 1.5, NoteHz(88), 1.0, 0.004, 0.6, {{1, 1.0}, {2.76, 0.35}, {5.4, 0.12}});
    return EventSound(id, synth);
}

// A short pluck at C5, when the morph is back to a square.
DefineSound Pluck(uint16_t id) {
    Synth synth(kEventRate, 0.4);
    synth.Note(0, 0.4, NoteHz(72), 1.0, 0.003, 0.25, {{1, 1.0}, {2, 0.5}, {3, 0.25}, {4, 0.12}});
    return EventSound(id, synth);
}

// ---- The movie ----------------------------------------------------------------------------

enum Id : uint16_t {
    kSky = 1,
    kSun,
    kGround,
    kMorph,
    kPlanet,
    kPlanetSprite,
    kOrbitSprite,
    kBitmap,
    kBitmapShape,
    kFont,
    kTitle,
    kSubtitle,
    kStripes,
    kMaskCircle,
    kBubbleRed,
    kBubbleGreen,
    kBubbleBlue,
    kChime,
    kPluck,
};

enum Depth : uint16_t {
    kSkyDepth = 1,
    kSunDepth,
    kGroundDepth,
    kMaskDepth,    // clips the depths above it up to kMaskedDepth
    kMaskedDepth,
    kMorphDepth = 11,
    kOrbitDepth,
    kBitmapDepth,
    kBubbleDepth,  // three bubbles
    kTitleDepth = 20,
    kSubtitleDepth,
};

std::vector<Tag> Definitions() {
    std::vector<Tag> tags;
    const int32_t W = kWidth * kTwips;
    const int32_t H = kHeight * kTwips;

    // Sky: linear gradient top to bottom.
    {
        Path p;
        p.Style(0, 1, 0);
        p.Rectangle(0, 0, W, H);
        tags.push_back(MakeTag(Shape(
            kSky, Bounds(0, 0, W, H),
            {GradientFill(FillType::LinearGradient, 0, 0, W, H,
                          {Stop(0, 0x0B1D3AFF), Stop(150, 0x3B5F8FFF), Stop(255, 0xE8A87CFF)},
                          std::numbers::pi / 2)},
            {}, p.Take())));
    }
    // Sun: focal radial gradient.
    {
        const int32_t r = 70 * kTwips;
        Path p;
        p.Style(0, 1, 0);
        p.Circle(0, 0, r);
        FillStyle fill = GradientFill(FillType::FocalRadialGradient, -r, -r, 2 * r, 2 * r,
                                      {Stop(0, 0xFFF6D5FF), Stop(90, 0xFFD36EFF),
                                       Stop(200, 0xF28C28C0), Stop(255, 0xF28C2800)});
        fill.gradient.focalPoint = -0.5;
        tags.push_back(MakeTag(Shape(kSun, Bounds(-r, -r, 2 * r, 2 * r), {fill}, {}, p.Take())));
    }
    // Ground: two adjacent fills sharing their edges (no seam), with an outline on top.
    {
        Path p;
        p.Style(0, 1, 0);
        p.MoveTo(0, 400 * kTwips);
        p.CurveTo(160 * kTwips, 360 * kTwips, 320 * kTwips, 400 * kTwips);
        p.CurveTo(480 * kTwips, 440 * kTwips, W, 390 * kTwips);
        p.LineTo(W, H);
        p.LineTo(0, H);
        p.LineTo(0, 400 * kTwips);
        p.Style(2, 0, 1);
        p.MoveTo(0, 440 * kTwips);
        p.LineTo(W, 440 * kTwips);
        p.LineTo(W, H);
        p.LineTo(0, H);
        p.LineTo(0, 440 * kTwips);
        LineStyle outline;
        outline.width = 3 * kTwips;
        outline.color = Rgba::FromRgba(0x1F4D2BFF);
        outline.stroke.join = JoinStyle::Round;
        tags.push_back(MakeTag(Shape(
            kGround, Bounds(0, 350 * kTwips, W, H - 350 * kTwips),
            {GradientFill(FillType::LinearGradient, 0, 380 * kTwips, W, 100 * kTwips,
                          {Stop(0, 0x3E8E41FF), Stop(255, 0x1E5E2BFF)}, std::numbers::pi / 2),
             Solid(0x2B2B2BFF)},
            {outline}, p.Take())));
    }
    // Morph: a square that becomes a circle, with its colour and outline changing.
    {
        const int32_t s = 50 * kTwips;
        Path start;
        start.Style(0, 1, 1);
        start.MoveTo(-s, -s);
        start.LineTo(s, -s);
        start.LineTo(s, s);
        start.LineTo(-s, s);
        start.LineTo(-s, -s);
        // The end shape needs the same number of edges: four curves forming a circle.
        Path end;
        end.MoveTo(-s, -s);
        const int32_t k = static_cast<int32_t>(s * 1.414);
        end.CurveTo(0, -k, s, -s);
        end.CurveTo(k, 0, s, s);
        end.CurveTo(0, k, -s, s);
        end.CurveTo(-k, 0, -s, -s);
        DefineMorphShape morph;
        morph.id = kMorph;
        morph.version = 1;
        morph.startBounds = Bounds(-s - 60, -s - 60, 2 * s + 120, 2 * s + 120);
        morph.endBounds = Bounds(-k - 60, -k - 60, 2 * k + 120, 2 * k + 120);
        MorphFillStyle fill;
        fill.type = FillType::Solid;
        fill.startColor = Rgba::FromRgba(0xE63946FF);
        fill.endColor = Rgba::FromRgba(0x457B9DC0);
        morph.fills.push_back(fill);
        MorphLineStyle line;
        line.startWidth = 2 * kTwips;
        line.endWidth = 6 * kTwips;
        line.startColor = Rgba::FromRgba(0xFFFFFFFF);
        line.endColor = Rgba::FromRgba(0xF1FAEEFF);
        morph.lines.push_back(line);
        morph.startEdges = start.Take();
        morph.endEdges = end.Take();
        tags.push_back(MakeTag(morph));
    }
    // A planet with a ring, spinning inside its own sprite, which orbits inside another sprite.
    {
        const int32_t r = 18 * kTwips;
        Path p;
        p.Style(0, 1, 0);
        p.Circle(0, 0, r);
        p.Style(0, 2, 0);
        p.Rectangle(-34 * kTwips, -3 * kTwips, 68 * kTwips, 6 * kTwips);
        tags.push_back(MakeTag(Shape(
            kPlanet, Bounds(-34 * kTwips, -r, 68 * kTwips, 2 * r),
            {GradientFill(FillType::RadialGradient, -r, -r, 2 * r, 2 * r,
                          {Stop(0, 0xA8DADCFF), Stop(255, 0x1D3557FF)}),
             Solid(0xF4A261D0)},
            {}, p.Take())));

        DefineSprite spin;
        spin.id = kPlanetSprite;
        spin.frameCount = 25;
        for (int f = 0; f < 25; ++f) {
            PlaceObject place = f == 0 ? Place(1, kPlanet) : Move(1);
            place.matrix = Transform(0, 0, 1.0, 2 * std::numbers::pi * f / 25);
            spin.tags.push_back(MakeTag(place));
            spin.tags.push_back(MakeTag(ShowFrame{}));
        }
        tags.push_back(MakeTag(spin));

        DefineSprite orbit;
        orbit.id = kOrbitSprite;
        orbit.frameCount = 50;
        for (int f = 0; f < 50; ++f) {
            double angle = 2 * std::numbers::pi * f / 50;
            PlaceObject place = f == 0 ? Place(1, kPlanetSprite) : Move(1);
            place.matrix = Transform(60 * std::cos(angle), 25 * std::sin(angle),
                                     0.8 + 0.2 * std::sin(angle));
            if (f == 0) place.name = "planet";
            orbit.tags.push_back(MakeTag(place));
            orbit.tags.push_back(MakeTag(ShowFrame{}));
        }
        tags.push_back(MakeTag(orbit));
    }
    // The bitmap, shown through a clipped bitmap fill at twice its size.
    {
        tags.push_back(MakeTag(MakeBitmap(kBitmap)));
        const int32_t size = 128 * kTwips;
        Path p;
        p.Style(0, 1, 0);
        p.Rectangle(0, 0, size, size);
        FillStyle fill;
        fill.type = FillType::ClippedBitmap;
        fill.bitmapId = kBitmap;
        fill.matrix.a = fill.matrix.d = 2 * kTwips;  // bitmap pixels to twips, doubled
        tags.push_back(MakeTag(Shape(kBitmapShape, Bounds(0, 0, size, size), {fill}, {}, p.Take())));
    }
    // Text in the embedded font.
    tags.push_back(MakeTag(MakeFont(kFont)));
    tags.push_back(MakeTag(MakeText(kTitle, kFont, "REELWRIGHT DEMO", 32, 0xFFFFFFFF)));
    tags.push_back(MakeTag(MakeText(kSubtitle, kFont, "FLASH MOVIES AS HTML5 VIDEO", 14, 0xF1FAEECC)));
    // Stripes seen through a moving circular mask.
    {
        Path p;
        std::vector<FillStyle> fills = {Solid(0xFFB703FF), Solid(0xFB8500FF)};
        for (int i = 0; i < 12; ++i) {
            p.Style(0, 1 + i % 2, 0);
            p.Rectangle(i * 20 * kTwips, 0, 20 * kTwips, 140 * kTwips);
        }
        tags.push_back(
            MakeTag(Shape(kStripes, Bounds(0, 0, 240 * kTwips, 140 * kTwips), fills, {}, p.Take())));
        Path mask;
        mask.Style(0, 1, 0);
        mask.Circle(0, 0, 55 * kTwips);
        tags.push_back(MakeTag(Shape(kMaskCircle, Bounds(-55 * kTwips, -55 * kTwips, 110 * kTwips,
                                                         110 * kTwips),
                                     {Solid(0x000000FF)}, {}, mask.Take())));
    }
    // Translucent bubbles.
    {
        const uint32_t colors[] = {0xE6394690, 0x2A9D8F90, 0x457B9D90};
        const uint16_t ids[] = {kBubbleRed, kBubbleGreen, kBubbleBlue};
        for (int i = 0; i < 3; ++i) {
            const int32_t r = 40 * kTwips;
            Path p;
            p.Style(0, 1, 1);
            p.Circle(0, 0, r);
            LineStyle rim;
            rim.width = 2 * kTwips;
            rim.color = Rgba::FromRgba(0xFFFFFF80);
            tags.push_back(MakeTag(Shape(ids[i], Bounds(-r - 40, -r - 40, 2 * r + 80, 2 * r + 80),
                                         {Solid(colors[i])}, {rim}, p.Take())));
        }
    }
    tags.push_back(MakeTag(Chime(kChime)));
    tags.push_back(MakeTag(Pluck(kPluck)));
    return tags;
}

// The melody streams with the frames: its format first, then each frame's samples in that frame.
SoundStreamHead MelodyFormat() {
    SoundStreamHead head;
    head.version = 2;
    head.playbackRate = kStreamRateIndex;
    head.playback16Bit = true;
    head.playbackStereo = false;
    head.format = SoundFormat::PcmLittleEndian;
    head.streamRate = kStreamRateIndex;
    head.stream16Bit = true;
    head.streamStereo = false;
    head.samplesPerBlock = kSamplesPerFrame;
    return head;
}

std::vector<Tag> Timeline() {
    std::vector<Tag> tags;
    const Bytes melody = Melody();
    constexpr size_t kBlockBytes = kSamplesPerFrame * 2;
    for (int f = 0; f < kFrames; ++f) {
        const double t = static_cast<double>(f) / kFrames;  // 0..1 over the movie
        if (f == 0) {
            tags.push_back(MakeTag(Place(kSkyDepth, kSky)));
            tags.push_back(MakeTag(Place(kSunDepth, kSun, Transform(520, 110))));
            tags.push_back(MakeTag(Place(kGroundDepth, kGround)));
            tags.push_back(MakeTag(Place(kMaskedDepth, kStripes, Transform(30, 150))));
            PlaceObject mask = Place(kMaskDepth, kMaskCircle, Transform(90, 220));
            mask.clipDepth = kMaskedDepth;
            tags.push_back(MakeTag(mask));
            PlaceObject morph = Place(kMorphDepth, kMorph, Transform(380, 300));
            morph.ratio = 0;
            tags.push_back(MakeTag(morph));
            PlaceObject orbit = Place(kOrbitDepth, kOrbitSprite, Transform(520, 110));
            orbit.name = "orbit";
            tags.push_back(MakeTag(orbit));
            PlaceObject bitmap = Place(kBitmapDepth, kBitmapShape, Transform(470, 300, 1.0));
            bitmap.version = 3;
            DropShadowFilter shadow;
            shadow.color = Rgba::FromRgba(0x00000080);
            shadow.blurX = shadow.blurY = 6;
            shadow.angle = std::numbers::pi / 4;
            shadow.distance = 5;
            bitmap.filters = std::vector<Filter>{shadow};
            tags.push_back(MakeTag(bitmap));
            for (int i = 0; i < 3; ++i) {
                tags.push_back(MakeTag(Place(static_cast<uint16_t>(kBubbleDepth + i),
                                             static_cast<uint16_t>(kBubbleRed + i),
                                             Transform(90 + 45 * i, 380 - 25 * (i % 2)))));
            }
            PlaceObject title = Place(kTitleDepth, kTitle, Transform(40, 60));
            title.colorTransform = ColorTransform{256, 256, 256, 0, 0, 0, 0, 0};
            tags.push_back(MakeTag(title));
            tags.push_back(MakeTag(Place(kSubtitleDepth, kSubtitle, Transform(42, 92))));
        } else {
            // The mask sweeps across the stripes and back.
            PlaceObject mask = Move(kMaskDepth);
            mask.matrix = Transform(90 + 120 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * t * 2)),
                                    220);
            tags.push_back(MakeTag(mask));
            // The morph goes from square to circle and back every four seconds.
            PlaceObject morph = Move(kMorphDepth);
            double phase = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * f / 100.0);
            morph.ratio = static_cast<uint16_t>(std::lround(phase * 65535));
            morph.matrix = Transform(380, 300, 1.0, phase * std::numbers::pi / 2);
            tags.push_back(MakeTag(morph));
            // The sun sinks slowly.
            PlaceObject sun = Move(kSunDepth);
            sun.matrix = Transform(520, 110 + 180 * t);
            tags.push_back(MakeTag(sun));
            // The title fades in over the first two seconds.
            if (f <= 50) {
                PlaceObject title = Move(kTitleDepth);
                title.colorTransform = ColorTransform{256, 256, 256,
                                                      static_cast<int16_t>(256 * f / 50), 0, 0, 0, 0};
                tags.push_back(MakeTag(title));
            }
            // Bubbles drift.
            for (int i = 0; i < 3; ++i) {
                PlaceObject bubble = Move(static_cast<uint16_t>(kBubbleDepth + i));
                double a = 2 * std::numbers::pi * (t * 3 + i / 3.0);
                bubble.matrix = Transform(90 + 45 * i + 15 * std::cos(a), 380 - 25 * (i % 2) +
                                                                              10 * std::sin(a));
                tags.push_back(MakeTag(bubble));
            }
        }
        // Chimes when the morph is a circle (frames 51 and 151, on the second and fourth bars),
        // plucks when it is a square again.
        if (f == 50 || f == 150 || f == 100 || f == 200) {
            StartSound start;
            start.soundId = f % 100 == 50 ? kChime : kPluck;
            tags.push_back(MakeTag(start));
        }
        SoundStreamBlock block;
        const size_t from = std::min(melody.size(), size_t(f) * kBlockBytes);
        block.data.assign(melody.begin() + from,
                          melody.begin() + std::min(melody.size(), from + kBlockBytes));
        tags.push_back(MakeTag(block));
        tags.push_back(MakeTag(ShowFrame{}));
    }
    return tags;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo OUT.swf\n");
        return 2;
    }
    FileHeader header;
    header.compression = Compression::Zlib;
    header.version = 10;
    header.frameSize = {0, kWidth * kTwips, 0, kHeight * kTwips};
    header.frameRate = kFramesPerSecond << 8;
    header.frameCount = kFrames;

    std::vector<Tag> tags;
    tags.push_back(MakeTag(SetBackgroundColor{Rgba::FromRgb(0x1E2A38)}));
    for (auto& tag : Definitions()) tags.push_back(std::move(tag));
    tags.push_back(MakeTag(MelodyFormat()));
    for (auto& tag : Timeline()) tags.push_back(std::move(tag));

    std::vector<uint8_t> bytes = WriteMovie(header, tags);
    if (!WriteFile(argv[1], bytes)) {
        std::fprintf(stderr, "make-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
