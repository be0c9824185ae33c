// Device fonts: text drawn with fonts installed on the system, found through fontconfig and read
// with FreeType. Glyphs come out as outlines in the common font units of Font.h, so device text
// is rasterized (anti-aliased) by the same renderer as embedded text.
//
// Flash's generic names map to the fonts Flash Player used on Windows, with fontconfig's generic
// families behind them: _sans -> Arial / sans-serif, _serif -> Times New Roman / serif,
// _typewriter -> Courier New / monospace. Other names are matched by fontconfig and fall back to
// the sans-serif family when nothing better exists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "flash/text/Font.h"

namespace flash::display {

// One installed font face. Not thread-safe by itself: its Font serializes calls.
class DeviceFontFace {
public:
    // Opens face `index` of a font file; null when FreeType cannot read it or it has no outlines.
    static std::shared_ptr<DeviceFontFace> Open(const std::string& file, int index);
    ~DeviceFontFace();
    DeviceFontFace(const DeviceFontFace&) = delete;
    DeviceFontFace& operator=(const DeviceFontFace&) = delete;

    const std::string& File() const { return file_; }
    const std::string& Family() const { return family_; }
    // Metrics in font units (1024 per EM), as Windows reports them (OS/2 win ascent/descent).
    double Ascent() const { return ascent_; }
    double Descent() const { return descent_; }
    double Leading() const { return leading_; }

    // The glyph for a Unicode code point, or nothing when the face has none.
    std::optional<Glyph> LoadGlyph(uint32_t codePoint);
    // The face's kerning table adjustment between two code points, in font units.
    double Kerning(uint32_t left, uint32_t right);

private:
    struct Handles;
    DeviceFontFace() = default;

    std::unique_ptr<Handles> handles_;
    std::string file_;
    std::string family_;
    double unitsToEm_ = 1;
    double ascent_ = 0;
    double descent_ = 0;
    double leading_ = 0;
};

// Finds and caches device fonts. Thread-safe.
class DeviceFontLibrary {
public:
    // The process-wide library.
    static DeviceFontLibrary& Shared();

    DeviceFontLibrary();
    ~DeviceFontLibrary();
    DeviceFontLibrary(const DeviceFontLibrary&) = delete;
    DeviceFontLibrary& operator=(const DeviceFontLibrary&) = delete;

    // The font for a Flash font name (a generic name such as "_sans" or a family name), or null
    // when the system has no usable font at all.
    FontPtr Find(std::string_view name, bool bold = false, bool italic = false);

    // The families asked of fontconfig for a Flash font name, in order of preference.
    static std::vector<std::string> CandidateFamilies(std::string_view name);

private:
    // The font file (and face index) fontconfig picks for a family list; empty when none.
    std::pair<std::string, int> MatchFile(const std::vector<std::string>& families, bool bold,
                                          bool italic);

    std::mutex mutex_;
    struct FontconfigHandle;
    std::unique_ptr<FontconfigHandle> fontconfig_;
    std::map<std::tuple<std::string, bool, bool>, FontPtr> cache_;
};

}  // namespace flash::display
