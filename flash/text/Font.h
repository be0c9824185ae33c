// Fonts: glyph outlines, advances, metrics and kerning, from a movie's DefineFont/2/3 tags or from
// a font installed on the system (device fonts, see DeviceFont.h).
//
// Every font works in the same units, whatever its source: the EM square is 1024 units, y grows
// downwards and the baseline is y = 0 (DefineFont 1/2 coordinates as stored; DefineFont3
// coordinates, 20 times finer, are divided by 20; device font outlines are scaled from their own
// units per EM). A glyph drawn at a text height of H twips is scaled by H / 1024.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "flash/render/Geometry.h"
#include "flash/render/Shape.h"
#include "flash/swf/Types.h"

namespace flash::display {

inline constexpr double kFontEmUnits = 1024.0;

// One glyph: its outline as a renderer shape in font units, with a single style group whose
// fill 1 is opaque white (the text colour is applied when drawing, see TextRun.h).
struct Glyph {
    render::Shape outline;
    double advance = 0;  // font units
    uint32_t code = 0;   // the character it shows (0 when unknown)
    // Bounds of the outline in font units (empty for blank glyphs such as space).
    render::Rect Bounds() const { return outline.bounds; }
};

class DeviceFontFace;

class Font {
public:
    // A font from a DefineFont, DefineFont2 or DefineFont3 tag. DefineFont (version 1) carries
    // outlines only: its name and character codes come from DefineFontInfo (ApplyFontInfo).
    static std::shared_ptr<Font> FromDefineFont(const swf::DefineFont& tag);
    // A font whose glyphs come from an installed font file (created by DeviceFontLibrary).
    static std::shared_ptr<Font> FromDevice(std::shared_ptr<DeviceFontFace> face,
                                            std::string requestedName, bool bold, bool italic);

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    // DefineFontInfo/DefineFontInfo2: name, style flags and the code of each glyph.
    void ApplyFontInfo(const swf::DefineFontInfo& info);

    const std::string& Name() const { return name_; }
    bool Bold() const { return bold_; }
    bool Italic() const { return italic_; }
    bool IsDevice() const { return face_ != nullptr; }
    // True when the font has glyph outlines to draw (embedded fonts may carry metrics only).
    bool HasOutlines() const;
    // The file that provides a device font's glyphs (empty for embedded fonts).
    std::string DeviceFile() const;

    // Metrics in font units. Embedded fonts without a layout record take them from the glyph
    // bounds.
    double Ascent() const { return ascent_; }
    double Descent() const { return descent_; }
    double Leading() const { return leading_; }

    // Glyphs by index (the glyph indices of DefineText records). Null when out of range.
    // Device fonts number their glyphs in the order they were first asked for by code.
    size_t GlyphCount() const;
    const Glyph* GlyphAt(size_t index) const;
    // The glyph showing a character code (UTF-16 unit for embedded fonts, a code point for
    // device fonts), or null when the font has none.
    const Glyph* GlyphForCode(uint32_t code) const;
    std::optional<size_t> GlyphIndexForCode(uint32_t code) const;

    // Kerning adjustment between two character codes in font units (0 when none is recorded).
    double Kerning(uint32_t left, uint32_t right) const;
    bool HasKerning() const { return !kerning_.empty(); }

private:
    Font() = default;
    void IndexCodes(size_t codedGlyphs);
    void MetricsFromGlyphBounds();

    std::string name_;
    bool bold_ = false;
    bool italic_ = false;
    double ascent_ = 0;
    double descent_ = 0;
    double leading_ = 0;
    std::unordered_map<uint64_t, double> kerning_;  // (left << 32 | right) -> adjustment

    // Glyph storage never moves glyphs, so pointers handed out stay valid while the font lives;
    // device fonts add glyphs on demand under the mutex.
    mutable std::mutex mutex_;
    mutable std::deque<Glyph> glyphs_;
    mutable std::unordered_map<uint32_t, size_t> codeToGlyph_;
    std::shared_ptr<DeviceFontFace> face_;
};

using FontPtr = std::shared_ptr<const Font>;

// Glyph shape records (DefineFont outlines) as a renderer shape in font units: coordinates are
// divided by `unitsDivisor` (20 for DefineFont3, else 1); fill styles 0/1 of the records refer to
// a single opaque white fill; line styles are ignored.
render::Shape GlyphShapeFromRecords(const swf::ShapeRecords& records, double unitsDivisor);

// The glyph's outline as a shape in twips for a text height (twips), filled with `color`: the
// form to hand a renderer directly, or to hit-test.
render::Shape GlyphShapeAtHeight(const Glyph& glyph, double heightTwips, render::Rgba color);

}  // namespace flash::display
