// Text fields: formats, fonts, auto-sizing, scrolling, background and border, clipped drawing.
#include "flash/display/EditText.h"

#include <algorithm>
#include <cmath>

#include "common/text/CaseCompare.h"
#include "common/text/Utf.h"

namespace flash::display {

namespace {

// Flash's default text format font when a field names none.
constexpr std::string_view kDefaultFieldFont = "Times New Roman";

// LF and CR LF as CR: a field's paragraphs end with CR.
std::u16string NormalizeBreaks(std::u16string_view units) {
    // Each CR LF pair becomes one CR, so the output can be shorter than the input: "a\r\nb\nc"
    // becomes "a\rb\rc", and a lone CR is kept.
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
            out.push_back(u'\r');
            ++i;
        } else {
            out.push_back(c == u'\n' ? u'\r' : c);
        }
    }
    return out;
}

render::Rgba Rgb(uint32_t rgb) {
    // Reads 0xRRGGBB, ignores the top byte and always gives full alpha: 0x336699 becomes {0x33,
    // 0x66, 0x99, 255}.
    return render::Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

}  // namespace

// Flags are copied first and the default format is built next, because the initial text at the end
// is laid down with newFormat_ and parsed according to html_. A null `devices` falls back to the
// shared device font library.
EditText::EditText(const swf::DefineEditText& tag, const FontLookup& fonts,
                   DeviceFontLibrary* devices, FontNameLookup fontsByName, uint8_t swfVersion)
    : devices_(devices ? devices : &DeviceFontLibrary::Shared()),
      fontsByName_(std::move(fontsByName)),
      swfVersion_(swfVersion) {
    definedBounds_ = render::Rect{double(tag.bounds.xMin), double(tag.bounds.yMin),
                                  double(tag.bounds.xMax), double(tag.bounds.yMax)};
    wordWrap_ = tag.wordWrap;
    multiline_ = tag.multiline;
    password_ = tag.password;
    autoSize_ = tag.autoSize ? AutoSize::Tag : AutoSize::None;
    border_ = tag.border;
    background_ = tag.border;
    html_ = tag.html;
    editable_ = !tag.readOnly;
    selectable_ = !tag.noSelect;
    // A tag with no maxLength gives 0.
    maxChars_ = tag.maxLength ? int(*tag.maxLength) : 0;
    variableName_ = tag.variableName;

    // A font is looked up only when the tag names one and a lookup function was given.
    FontPtr embedded = tag.fontId && fonts ? fonts(*tag.fontId) : nullptr;
    // Outlines are used only when the tag asks for them and the font has them. Otherwise only the
    // font's name goes into the format, and FontFor then looks for a device font of that name.
    if (embedded && tag.useOutlines && embedded->HasOutlines()) {
        tagFont_ = embedded;
        embedFonts_ = true;
    }
    newFormat_.font = std::string(kDefaultFieldFont);
    if (embedded) {
        newFormat_.font = embedded->Name();
        // An HTML field's text takes its style from the HTML alone.
        newFormat_.bold = !html_ && embedded->Bold();
        newFormat_.italic = !html_ && embedded->Italic();
    } else if (tag.fontClass) {
        newFormat_.font = *tag.fontClass;
    }
    // Twips to points: a fontHeight of 240 gives 12.
    if (tag.fontId || tag.fontClass) newFormat_.size = tag.fontHeight / 20.0;
    if (tag.textColor) {
        newFormat_.color = uint32_t(tag.textColor->r) << 16 | uint32_t(tag.textColor->g) << 8 |
                           tag.textColor->b;
    }
    if (tag.layout) {
        newFormat_.align = tag.layout->align;
        // Whole pixels; the indent is signed.
        newFormat_.leftMargin = std::trunc(tag.layout->leftMargin / 20.0);
        newFormat_.rightMargin = std::trunc(tag.layout->rightMargin / 20.0);
        newFormat_.indent = std::trunc(int16_t(tag.layout->indent) / 20.0);
        newFormat_.leading = std::trunc(tag.layout->leading / 20.0);
    }
    if (tag.initialText) {
        if (html_) {
            SetHtmlText(*tag.initialText);
        } else {
            SetText(*tag.initialText);
        }
    }
}

// Used for createTextField: nothing of a tag, no embedded font, so FontFor goes to device fonts
// unless embedFonts_ is set later.
EditText::EditText(const render::Rect& bounds, DeviceFontLibrary* devices,
                   FontNameLookup fontsByName)
    : definedBounds_(bounds),
      devices_(devices ? devices : &DeviceFontLibrary::Shared()),
      fontsByName_(std::move(fontsByName)) {
    newFormat_.font = std::string(kDefaultFieldFont);
}

// ---- text -----------------------------------------------------------------------------------

std::string EditText::Text() const {
    return text::ToUtf8(text_.Units());
}

void EditText::SetText(std::string_view utf8) {
    SetUnits(text::FromUtf8(utf8, text::InvalidUtf8::Latin1));
}

void EditText::SetUnits(std::u16string_view units) {
    // The whole new text takes newFormat_, and all earlier per-run formatting is dropped.
    const CharFormat format = newFormat_;
    text_ = RichText{};
    text_.Replace(0, 0, NormalizeBreaks(units), format);
    scroll_ = std::clamp(scroll_, 1, MaxScroll());
    dirty_ = true;
}

std::string EditText::HtmlText() const {
    // A non-HTML field answers with its plain text.
    if (!html_) return Text();
    return text_.ToHtml(newFormat_);
}

void EditText::SetHtmlText(std::string_view html) {
    if (!html_) {
        SetText(html);
        return;
    }
    // For movies before version 8, the default format's alignment is reset to left before parsing,
    // and it stays left for later text too.
    if (swfVersion_ < 8) newFormat_.align = swf::TextAlign::Left;
    text_.SetHtml(html, newFormat_, multiline_, condenseWhite_);
    dirty_ = true;
}

void EditText::ReplaceText(size_t begin, size_t end, std::u16string_view units) {
    // The range is clamped into the text: begin 10, end 4 on a 6-unit text gives 4..4, an
    // insertion at 4.
    end = std::min(end, text_.Size());
    begin = std::min(begin, end);
    // Inserted text takes the format found at begin, with newFormat_ passed as fallback; an empty
    // field uses newFormat_ directly.
    const CharFormat format = text_.Size() ? text_.FormatAt(begin, newFormat_) : newFormat_;
    text_.Replace(begin, end, NormalizeBreaks(units), format);
    dirty_ = true;
}

void EditText::SetSelection(size_t begin, size_t end) {
    // Stored in order, so a selection made backwards still gives begin <= end.
    selectionBegin_ = std::min(begin, end);
    selectionEnd_ = std::max(begin, end);
}

void EditText::ReplaceSelection(std::u16string_view units) {
    const size_t begin = SelectionBegin();
    ReplaceText(begin, SelectionEnd(), units);
    // The caret ends after the inserted text, capped to the text size: replacing 2..5 with "xy"
    // puts it at 4.
    selectionBegin_ = selectionEnd_ = std::min(begin + units.size(), text_.Size());
}

// ---- formats --------------------------------------------------------------------------------

void EditText::SetNewFormat(const PartialFormat& format) {
    // Only the format for future text changes; existing text keeps its own formats.
    format.ApplyCharacter(newFormat_);
    format.ApplyParagraph(newFormat_);
    dirty_ = true;
}

void EditText::ApplyFormat(size_t begin, size_t end, const PartialFormat& format) {
    text_.ApplyFormat(begin, end, format);
    dirty_ = true;
}

PartialFormat EditText::FormatOf(size_t begin, size_t end) const {
    // An empty range (an empty field's text too) has no format at all.
    return text_.CommonFormat(begin, end).value_or(PartialFormat{});
}

void EditText::SetTextColor(uint32_t rgb) {
    PartialFormat color;
    // Masked to 24 bits and applied to all existing text and to newFormat_, so text added later
    // matches.
    color.color = rgb & 0xFFFFFF;
    text_.ApplyFormat(0, text_.Size(), color);
    newFormat_.color = rgb & 0xFFFFFF;
    dirty_ = true;
}

const TextFormat& EditText::Format() const {
    if (dirty_) Relayout();
    return format_;
}

FontPtr EditText::FontFor(const CharFormat& format) const {
    // With embedded fonts there is no fallback to device fonts: the tag's font if its name matches
    // ignoring ASCII case, else the movie's font by name and style, else null.
    if (embedFonts_) {
        if (tagFont_ && text::EqualsIgnoreAsciiCase(tagFont_->Name(), format.font)) {
            return tagFont_;
        }
        if (fontsByName_) {
            if (FontPtr font = fontsByName_(format.font, format.bold, format.italic)) return font;
        }
        // Embedded text without its font shows nothing.
        return nullptr;
    }
    return devices_ ? devices_->Find(format.font, format.bold, format.italic) : nullptr;
}

// ---- geometry -------------------------------------------------------------------------------

void EditText::SetDefinedBounds(const render::Rect& bounds) {
    // Equal bounds return early so no relayout is triggered.
    if (bounds.xMin == definedBounds_.xMin && bounds.yMin == definedBounds_.yMin &&
        bounds.xMax == definedBounds_.xMax && bounds.yMax == definedBounds_.yMax) {
        return;
    }
    definedBounds_ = bounds;
    dirty_ = true;
}

render::Rect EditText::Bounds() const {
    if (dirty_) Relayout();
    return bounds_;
}

const TextLayoutResult& EditText::Layout() const {
    if (dirty_) Relayout();
    return layout_;
}

void EditText::Relayout() const {
    // Layout, Bounds and Format call this lazily whenever dirty_ is set. The field-wide format_
    // comes from the first character's format, with points and pixels times 20 giving twips.
    dirty_ = false;
    const CharFormat& first = text_.FormatAt(0, newFormat_);
    format_ = TextFormat{};
    format_.font = FontFor(first);
    format_.height = first.size * 20;
    format_.color = Rgb(first.color);
    format_.align = first.align;
    format_.leftMargin = first.leftMargin * 20;
    format_.rightMargin = first.rightMargin * 20;
    format_.indent = first.indent * 20;
    format_.leading = first.leading * 20;
    format_.kerning = first.kerning;

    RichText masked;
    const RichText* shown = &text_;
    // Masking works on a copy, so text_ keeps the real characters for Text() and scripts.
    if (password_) {
        masked = text_;
        masked.Mask(u'*');
        shown = &masked;
    }
    const auto fontOf = [this](const CharFormat& format) { return FontFor(format); };
    bounds_ = definedBounds_;
    auto layOut = [&] {
        // Lines are laid out inside a gutter on each side: the available width shrinks by two
        // gutters and the origin moves in by one.
        layout_ = LayoutRichText(*shown, newFormat_, fontOf,
                                 bounds_.Width() - 2 * kTextGutterTwips, wordWrap_,
                                 bounds_.xMin + kTextGutterTwips, bounds_.yMin + kTextGutterTwips);
    };
    layOut();
    if (autoSize_ != AutoSize::None) {
        // The field grows or shrinks to its text: in height always, in width when lines do not
        // wrap (anchored at the side the mode names).
        bounds_.yMax = bounds_.yMin + layout_.textHeight + 2 * kTextGutterTwips;
        if (!wordWrap_) {
            const double width = layout_.textWidth + 2 * kTextGutterTwips;
            AutoSize mode = autoSize_;
            // Tag mode anchors by the first paragraph's alignment: right-aligned text grows
            // leftward with xMax fixed, centred text grows around the middle.
            if (mode == AutoSize::Tag) {
                mode = first.align == swf::TextAlign::Right    ? AutoSize::Right
                       : first.align == swf::TextAlign::Center ? AutoSize::Center
                                                               : AutoSize::Left;
            }
            switch (mode) {
                case AutoSize::Right:
                    bounds_.xMin = bounds_.xMax - width;
                    break;
                case AutoSize::Center: {
                    // Bounds 0..2000 with a text width of 1000 give 500..1500.
                    const double centre = (bounds_.xMin + bounds_.xMax) / 2;
                    bounds_.xMin = centre - width / 2;
                    bounds_.xMax = centre + width / 2;
                    break;
                }
                default:
                    bounds_.xMax = bounds_.xMin + width;
                    break;
            }
            // Laid out again because the width changed and line positions depend on it.
            layOut();
        }
    }
}

int EditText::VisibleLinesFrom(size_t first) const {
    const TextLayoutResult& layout = Layout();
    const double available = bounds_.Height() - 2 * kTextGutterTwips;
    int count = 0;
    double used = 0;
    for (size_t i = first; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        // The first line always counts even when it is taller than the field, and there is a
        // half-twip tolerance, so the result is at least 1.
        if (count > 0 && used + line.height > available + 0.5) break;
        used += line.height;
        ++count;
    }
    return std::max(count, 1);
}

int EditText::MaxScroll() const {
    const TextLayoutResult& layout = Layout();
    const size_t lines = layout.lines.size();
    if (lines == 0) return 1;
    // The first line that still shows the last line at the bottom.
    const double available = bounds_.Height() - 2 * kTextGutterTwips;
    double used = 0;
    size_t first = lines;
    while (first > 0) {
        const double height = layout.lines[first - 1].height;
        if (first < lines && used + height > available + 0.5) break;
        used += height;
        --first;
    }
    return int(first) + 1;
}

int EditText::Scroll() const {
    // scroll_ can go stale when the text shrinks, so it is clamped on every read.
    return std::clamp(scroll_, 1, MaxScroll());
}

void EditText::SetScroll(int line) {
    const int clamped = std::clamp(line, 1, MaxScroll());
    if (clamped != scroll_) {
        scroll_ = clamped;
        dirty_ = true;
    }
}

int EditText::BottomScroll() const {
    const int first = Scroll();
    const size_t lines = Layout().lines.size();
    // Subtracting one turns the 1-based scroll into a line index. Scroll 3 with 4 lines visible on
    // a 5-line text gives min(5, 6) = 5.
    const int visible = VisibleLinesFrom(size_t(first - 1));
    return std::min(int(lines), first + visible - 1);
}

int EditText::MaxHScroll() const {
    const double overflow = Layout().textWidth - (Bounds().Width() - 2 * kTextGutterTwips);
    // The overflow in twips is turned into whole pixels rounded up: 50 twips gives 3.
    return overflow > 0 ? int(std::ceil(overflow / 20)) : 0;
}

void EditText::SetHScroll(int pixels) {
    hscroll_ = std::clamp(pixels, 0, MaxHScroll());
}

// ---- drawing --------------------------------------------------------------------------------

render::Shape EditText::FrameShape() const {
    // A field with neither border nor background gets an empty shape.
    if (!border_ && !background_) return render::Shape{};
    const render::Rect bounds = Bounds();
    render::ShapeBuilder builder;
    if (background_) builder.SetFill1(builder.AddFill(render::FillStyle::Solid(Rgb(backgroundColor_))));
    if (border_) {
        render::LineStyle line;
        line.width = 0;  // one device pixel, whatever the scale
        line.color = Rgb(borderColor_);
        line.pixelHinting = true;
        builder.SetLine(builder.AddLine(line));
    }
    // One rectangle carries both the fill and the line style set above.
    builder.Rectangle(bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax);
    return builder.Build();
}

void EditText::Draw(render::Renderer& renderer, const render::Matrix& toDevice,
                    const render::ColorTransform& colorTransform) const {
    const TextLayoutResult& layout = Layout();
    if (border_ || background_) renderer.DrawShape(FrameShape(), toDevice, colorTransform);
    if (layout.runs.empty()) return;

    // Scrolled text moves up by the lines above the first one shown, and left by hscroll.
    const int first = Scroll();
    double dy = 0;
    if (first > 1 && size_t(first - 1) < layout.lines.size()) {
        // With 240-twip lines, scroll 3 moves the text up by 480.
        dy = layout.lines[size_t(first - 1)].top - layout.lines[0].top;
    }
    const double dx = hscroll_ * 20.0;
    render::Matrix matrix = toDevice;
    if (dx != 0 || dy != 0) {
        // The offset is applied in field space, before the transform to device space.
        matrix = toDevice * render::Matrix{1, 0, 0, 1, -dx, -dy};
    }
    const std::span<const TextRun> runs(layout.runs);
    render::Rect ink = TextRunBounds(runs);
    if (ink.Empty()) return;
    // The ink is moved by the same offset, so the containment test checks the text where it is
    // actually drawn.
    ink = render::Rect{ink.xMin - dx, ink.yMin - dy, ink.xMax - dx, ink.yMax - dy};
    const render::Rect bounds = bounds_;
    const bool inside = ink.xMin >= bounds.xMin && ink.yMin >= bounds.yMin &&
                        ink.xMax <= bounds.xMax && ink.yMax <= bounds.yMax;
    // Fully inside needs no mask.
    if (inside) {
        DrawTextRuns(renderer, runs, matrix, colorTransform);
        return;
    }
    // Text reaching outside the field is clipped to it.
    render::ShapeBuilder clip;
    clip.SetFill1(clip.AddFill(render::FillStyle::Solid(render::Rgba{255, 255, 255, 255})))
        .Rectangle(bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax);
    // The rectangle only marks the mask area, so it is drawn with an identity colour transform;
    // PopMask ends the clipping after the runs are drawn.
    renderer.BeginMask();
    renderer.DrawShape(clip.Build(), toDevice, render::ColorTransform{});
    renderer.EndMask();
    DrawTextRuns(renderer, runs, matrix, colorTransform);
    renderer.PopMask();
}

}  // namespace flash::display
