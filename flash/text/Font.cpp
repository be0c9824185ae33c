// Embedded fonts from DefineFont tags, and the font object shared with device fonts.
#include "flash/text/Font.h"

#include <algorithm>
#include <cmath>

#include "flash/text/DeviceFont.h"

namespace flash::display {

namespace {

uint64_t KerningKey(uint32_t left, uint32_t right) {
    return (uint64_t{left} << 32) | right;
}

}  // namespace

render::Shape GlyphShapeFromRecords(const swf::ShapeRecords& records, double unitsDivisor) {
    render::ShapeBuilder builder;
    builder.AddFill(render::FillStyle::Solid(render::Rgba{255, 255, 255, 255}));
    const double scale = unitsDivisor > 0 ? 1.0 / unitsDivisor : 1.0;
    // The pen in file units, kept as integers so long records cannot drift.
    int64_t penX = 0;
    int64_t penY = 0;
    for (const swf::ShapeRecord& record : records) {
        if (const auto* change = std::get_if<swf::StyleChangeRecord>(&record)) {
            // Glyphs have one fill style; any other index draws nothing.
            if (change->fillStyle0) builder.SetFill0(*change->fillStyle0 == 1 ? 1 : 0);
            if (change->fillStyle1) builder.SetFill1(*change->fillStyle1 == 1 ? 1 : 0);
            if (change->moveTo) {
                penX = change->moveTo->first;
                penY = change->moveTo->second;
                builder.MoveTo(penX * scale, penY * scale);
            }
        } else if (const auto* line = std::get_if<swf::StraightEdgeRecord>(&record)) {
            penX += line->dx;
            penY += line->dy;
            builder.LineTo(penX * scale, penY * scale);
        } else if (const auto* curve = std::get_if<swf::CurvedEdgeRecord>(&record)) {
            const int64_t controlX = penX + curve->controlDx;
            const int64_t controlY = penY + curve->controlDy;
            penX = controlX + curve->anchorDx;
            penY = controlY + curve->anchorDy;
            builder.CurveTo(controlX * scale, controlY * scale, penX * scale, penY * scale);
        }
    }
    render::Shape shape = builder.Build();
    shape.bounds = render::EdgeBounds(shape);
    return shape;
}

render::Shape GlyphShapeAtHeight(const Glyph& glyph, double heightTwips, render::Rgba color) {
    render::Shape shape = glyph.outline;
    const double scale = heightTwips / kFontEmUnits;
    for (render::StyleGroup& group : shape.groups) {
        for (render::FillStyle& fill : group.fills) fill = render::FillStyle::Solid(color);
        for (render::PathCommand& command : group.commands) {
            command.x *= scale;
            command.y *= scale;
            command.controlX *= scale;
            command.controlY *= scale;
        }
    }
    shape.bounds = render::EdgeBounds(shape);
    return shape;
}

std::shared_ptr<Font> Font::FromDefineFont(const swf::DefineFont& tag) {
    std::shared_ptr<Font> font(new Font());
    font->name_ = tag.name;
    font->bold_ = tag.bold;
    font->italic_ = tag.italic;
    const double divisor = tag.version >= 3 ? 20.0 : 1.0;
    for (size_t i = 0; i < tag.glyphs.size(); ++i) {
        Glyph glyph;
        glyph.outline = GlyphShapeFromRecords(tag.glyphs[i], divisor);
        if (i < tag.codeTable.size()) glyph.code = tag.codeTable[i];
        font->glyphs_.push_back(std::move(glyph));
    }
    if (tag.layout) {
        const swf::FontLayout& layout = *tag.layout;
        font->ascent_ = layout.ascent / divisor;
        font->descent_ = layout.descent / divisor;
        font->leading_ = layout.leading / divisor;
        const size_t count = std::min(layout.advances.size(), font->glyphs_.size());
        for (size_t i = 0; i < count; ++i) font->glyphs_[i].advance = layout.advances[i] / divisor;
        for (const swf::KerningRecord& pair : layout.kerning) {
            font->kerning_[KerningKey(pair.code1, pair.code2)] = pair.adjustment / divisor;
        }
    } else {
        font->MetricsFromGlyphBounds();
    }
    font->IndexCodes(tag.codeTable.size());
    return font;
}

std::shared_ptr<Font> Font::FromDevice(std::shared_ptr<DeviceFontFace> face,
                                       std::string requestedName, bool bold, bool italic) {
    std::shared_ptr<Font> font(new Font());
    font->name_ = std::move(requestedName);
    font->bold_ = bold;
    font->italic_ = italic;
    font->ascent_ = face->Ascent();
    font->descent_ = face->Descent();
    font->leading_ = face->Leading();
    font->face_ = std::move(face);
    return font;
}

Font::~Font() = default;

void Font::ApplyFontInfo(const swf::DefineFontInfo& info) {
    std::lock_guard lock(mutex_);
    name_ = info.name;
    bold_ = info.bold;
    italic_ = info.italic;
    const size_t count = std::min(info.codeTable.size(), glyphs_.size());
    for (size_t i = 0; i < count; ++i) glyphs_[i].code = info.codeTable[i];
    codeToGlyph_.clear();
    IndexCodes(count);
}

void Font::IndexCodes(size_t codedGlyphs) {
    // The first glyph with a code wins when a table repeats it.
    codedGlyphs = std::min(codedGlyphs, glyphs_.size());
    for (size_t i = 0; i < codedGlyphs; ++i) codeToGlyph_.emplace(glyphs_[i].code, i);
}

void Font::MetricsFromGlyphBounds() {
    double top = 0;
    double bottom = 0;
    for (const Glyph& glyph : glyphs_) {
        const render::Rect bounds = glyph.Bounds();
        if (bounds.Empty()) continue;
        top = std::min(top, bounds.yMin);
        bottom = std::max(bottom, bounds.yMax);
    }
    ascent_ = -top;
    descent_ = bottom;
    leading_ = 0;
}

bool Font::HasOutlines() const {
    if (face_) return true;
    std::lock_guard lock(mutex_);
    return !glyphs_.empty();
}

std::string Font::DeviceFile() const {
    return face_ ? face_->File() : std::string();
}

size_t Font::GlyphCount() const {
    std::lock_guard lock(mutex_);
    return glyphs_.size();
}

const Glyph* Font::GlyphAt(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < glyphs_.size() ? &glyphs_[index] : nullptr;
}

std::optional<size_t> Font::GlyphIndexForCode(uint32_t code) const {
    std::lock_guard lock(mutex_);
    if (const auto found = codeToGlyph_.find(code); found != codeToGlyph_.end()) {
        if (found->second == SIZE_MAX) return std::nullopt;  // known to be missing
        return found->second;
    }
    if (!face_) return std::nullopt;
    std::optional<Glyph> glyph = face_->LoadGlyph(code);
    if (!glyph) {
        codeToGlyph_.emplace(code, SIZE_MAX);
        return std::nullopt;
    }
    glyphs_.push_back(std::move(*glyph));
    const size_t index = glyphs_.size() - 1;
    codeToGlyph_.emplace(code, index);
    return index;
}

const Glyph* Font::GlyphForCode(uint32_t code) const {
    const std::optional<size_t> index = GlyphIndexForCode(code);
    return index ? GlyphAt(*index) : nullptr;
}

double Font::Kerning(uint32_t left, uint32_t right) const {
    if (face_) return face_->Kerning(left, right);
    const auto found = kerning_.find(KerningKey(left, right));
    return found == kerning_.end() ? 0.0 : found->second;
}

}  // namespace flash::display
