// Device fonts through fontconfig (which file) and FreeType (outlines and metrics).
#include "flash/text/DeviceFont.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "common/text/CaseCompare.h"

namespace flash::display {

// Each face owns its FreeType library instance, so faces used from different threads share no
// FreeType state.
struct DeviceFontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Handles() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Collects a FreeType outline as renderer path commands in font units (y down).
struct OutlineSink {
    render::ShapeBuilder* builder;
    double scale;
    FT_Vector pen{0, 0};

    double X(const FT_Vector* v) const { return static_cast<double>(v->x) * scale; }
    double Y(const FT_Vector* v) const { return -static_cast<double>(v->y) * scale; }
};

extern "C" int OutlineMoveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->builder->MoveTo(sink->X(to), sink->Y(to));
    sink->pen = *to;
    return 0;
}

extern "C" int OutlineLineTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->builder->LineTo(sink->X(to), sink->Y(to));
    sink->pen = *to;
    return 0;
}

extern "C" int OutlineConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    sink->builder->CurveTo(sink->X(control), sink->Y(control), sink->X(to), sink->Y(to));
    sink->pen = *to;
    return 0;
}

// Cubic segments (CFF fonts) become four quadratic pieces, each approximating a quarter of the
// cubic by the quadratic through its end points and matching end tangents' midpoint.
extern "C" int OutlineCubicTo(const FT_Vector* control1, const FT_Vector* control2,
                              const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    const double x0 = sink->X(&sink->pen), y0 = sink->Y(&sink->pen);
    const double x1 = sink->X(control1), y1 = sink->Y(control1);
    const double x2 = sink->X(control2), y2 = sink->Y(control2);
    const double x3 = sink->X(to), y3 = sink->Y(to);
    auto point = [&](double t, double& x, double& y) {
        const double u = 1 - t;
        x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
        y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
    };
    constexpr int kPieces = 4;
    double startX = x0, startY = y0;
    for (int i = 1; i <= kPieces; ++i) {
        const double t0 = double(i - 1) / kPieces, t1 = double(i) / kPieces;
        double midX, midY, endX, endY;
        point((t0 + t1) / 2, midX, midY);
        point(t1, endX, endY);
        // The quadratic through start, mid (at t = 1/2) and end has this control point.
        const double controlX = 2 * midX - (startX + endX) / 2;
        const double controlY = 2 * midY - (startY + endY) / 2;
        sink->builder->CurveTo(controlX, controlY, endX, endY);
        startX = endX;
        startY = endY;
    }
    sink->pen = *to;
    return 0;
}

}  // namespace

std::shared_ptr<DeviceFontFace> DeviceFontFace::Open(const std::string& file, int index) {
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) return nullptr;
    if (FT_New_Face(handles->library, file.c_str(), index, &handles->face) != 0) return nullptr;
    FT_Face face = handles->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;

    std::shared_ptr<DeviceFontFace> result(new DeviceFontFace());
    result->file_ = file;
    result->family_ = face->family_name ? face->family_name : "";
    result->unitsToEm_ = kFontEmUnits / face->units_per_EM;
    double ascent = face->ascender;
    double descent = -static_cast<double>(face->descender);
    double lineGap = face->height - (face->ascender - face->descender);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        // Windows line metrics; the external leading is what the hhea line height adds beyond
        // them.
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
        lineGap = face->height - (ascent + descent);
    }
    result->ascent_ = ascent * result->unitsToEm_;
    result->descent_ = descent * result->unitsToEm_;
    result->leading_ = std::max(0.0, lineGap) * result->unitsToEm_;
    result->handles_ = std::move(handles);
    return result;
}

DeviceFontFace::~DeviceFontFace() = default;

std::optional<Glyph> DeviceFontFace::LoadGlyph(uint32_t codePoint) {
    FT_Face face = handles_->face;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (index == 0) return std::nullopt;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
            0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return std::nullopt;
    }
    Glyph glyph;
    glyph.code = codePoint;
    glyph.advance = static_cast<double>(face->glyph->advance.x) * unitsToEm_;

    FT_Outline* outline = &face->glyph->outline;
    render::ShapeBuilder builder;
    const uint32_t fill =
        builder.AddFill(render::FillStyle::Solid(render::Rgba{255, 255, 255, 255}));
    // Filled regions lie right of the contour direction in TrueType's y-up space, left of it in
    // PostScript's; flipping y to the screen swaps sides.
    if (FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_POSTSCRIPT) {
        builder.SetFill1(fill);
    } else {
        builder.SetFill0(fill);
    }
    OutlineSink sink{&builder, unitsToEm_};
    FT_Outline_Funcs funcs{};
    funcs.move_to = OutlineMoveTo;
    funcs.line_to = OutlineLineTo;
    funcs.conic_to = OutlineConicTo;
    funcs.cubic_to = OutlineCubicTo;
    if (outline->n_contours > 0 && FT_Outline_Decompose(outline, &funcs, &sink) != 0) {
        return std::nullopt;
    }
    glyph.outline = builder.Build();
    glyph.outline.nonZeroWinding = true;  // overlapping contours of one glyph stay filled
    glyph.outline.bounds = render::EdgeBounds(glyph.outline);
    return glyph;
}

double DeviceFontFace::Kerning(uint32_t left, uint32_t right) {
    FT_Face face = handles_->face;
    if (!FT_HAS_KERNING(face)) return 0;
    const FT_UInt leftIndex = FT_Get_Char_Index(face, left);
    const FT_UInt rightIndex = FT_Get_Char_Index(face, right);
    if (leftIndex == 0 || rightIndex == 0) return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_UNSCALED, &delta) != 0) return 0;
    return static_cast<double>(delta.x) * unitsToEm_;
}

DeviceFontLibrary& DeviceFontLibrary::Shared() {
    static DeviceFontLibrary library;
    return library;
}

// The library's own fontconfig configuration, loaded on first use and released with the library.
struct DeviceFontLibrary::FontconfigHandle {
    FcConfig* config = nullptr;
    ~FontconfigHandle() {
        if (config) FcConfigDestroy(config);
    }
};

DeviceFontLibrary::DeviceFontLibrary() : fontconfig_(std::make_unique<FontconfigHandle>()) {}
DeviceFontLibrary::~DeviceFontLibrary() = default;

std::vector<std::string> DeviceFontLibrary::CandidateFamilies(std::string_view name) {
    const std::string lower = text::ToLowerAscii(name);
    if (lower == "_sans" || lower.empty()) return {"Arial", "sans-serif"};
    if (lower == "_serif") return {"Times New Roman", "serif"};
    if (lower == "_typewriter") return {"Courier New", "monospace"};
    return {std::string(name), "sans-serif"};
}

std::pair<std::string, int> DeviceFontLibrary::MatchFile(const std::vector<std::string>& families,
                                                         bool bold, bool italic) {
    if (!fontconfig_->config) fontconfig_->config = FcInitLoadConfigAndFonts();
    FcConfig* config = fontconfig_->config;
    if (!config) return {};
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    for (const std::string& family : families) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return {};
    std::pair<std::string, int> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        found.first = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.second = index;
    }
    FcPatternDestroy(match);
    return found;
}

FontPtr DeviceFontLibrary::Find(std::string_view name, bool bold, bool italic) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_tuple(text::ToLowerAscii(name), bold, italic);
    if (const auto cached = cache_.find(key); cached != cache_.end()) return cached->second;

    std::shared_ptr<DeviceFontFace> face;
    for (const auto& families : {CandidateFamilies(name), std::vector<std::string>{"sans-serif"}}) {
        const auto [file, index] = MatchFile(families, bold, italic);
        if (!file.empty()) face = DeviceFontFace::Open(file, index);
        if (face) break;
    }
    FontPtr font =
        face ? Font::FromDevice(std::move(face), std::string(name), bold, italic) : nullptr;
    cache_.emplace(key, font);
    return font;
}

}  // namespace flash::display
