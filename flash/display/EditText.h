// Edit text (DefineEditText, and fields scripts make with createTextField): formatted text (see
// RichText.h) with the field's properties as Flash Player's TextField has them, its layout
// inside the field bounds, scrolling, and drawing (background, border, then text clipped to the
// field).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "flash/text/DeviceFont.h"
#include "flash/text/RichText.h"
#include "flash/text/TextLayout.h"
#include "flash/display/TextStatic.h"
#include "flash/render/Geometry.h"
#include "flash/render/Renderer.h"
#include "flash/render/Shape.h"
#include "flash/swf/Types.h"

namespace flash::display {

// An embedded font of the movie by name and style (null when the movie has none).
using FontNameLookup = std::function<FontPtr(std::string_view name, bool bold, bool italic)>;

// How a field follows its text (TextField.autoSize): Tag keeps a DefineEditText's auto-size,
// anchored at the side its text is aligned to.
enum class AutoSize : uint8_t { None, Left, Center, Right, Tag };

class EditText {
public:
    // `fonts` resolves the tag's font id; device fonts come from `devices` (the shared library
    // when null). The tag's own font is used when it has outlines and the field asks for them
    // (useOutlines); otherwise the system font of the same name draws the text.
    // `swfVersion` is the movie's: HTML text reads differently before SWF 8.
    EditText(const swf::DefineEditText& tag, const FontLookup& fonts,
             DeviceFontLibrary* devices = nullptr, FontNameLookup fontsByName = {},
             uint8_t swfVersion = 8);
    // An empty field as createTextField makes it: `bounds` in twips, Flash's default format.
    EditText(const render::Rect& bounds, DeviceFontLibrary* devices = nullptr,
             FontNameLookup fontsByName = {});

    // ---- text ----
    // The text as shown (UTF-8, paragraphs ending with CR).
    std::string Text() const;
    const std::u16string& Units() const { return text_.Units(); }
    const RichText& Rich() const { return text_; }
    // Replaces the whole text (in the new text format); LF and CR LF become CR.
    void SetText(std::string_view utf8);
    void SetUnits(std::u16string_view units);
    // The HTML text: Flash Player's HTML for an HTML field, else the plain text.
    std::string HtmlText() const;
    // Sets HTML text: parsed in an HTML field, else taken as plain text. Before SWF 8 the
    // paragraphs of HTML text, and the new text format, align left unless the HTML says
    // otherwise; from SWF 8 on they keep the field's alignment.
    void SetHtmlText(std::string_view html);
    void SetSwfVersion(uint8_t version) { swfVersion_ = version; }
    // replaceText / replaceSel: units [begin, end) become `units` in the format of the first
    // replaced unit (the new text format when the text is empty).
    void ReplaceText(size_t begin, size_t end, std::u16string_view units);
    // The selection, units [begin, end) (a caret when empty), clamped to the text.
    size_t SelectionBegin() const { return std::min(selectionBegin_, text_.Size()); }
    size_t SelectionEnd() const { return std::min(selectionEnd_, text_.Size()); }
    void SetSelection(size_t begin, size_t end);
    // replaceSel: the selection becomes `units`, the caret after them.
    void ReplaceSelection(std::u16string_view units);
    const std::string& VariableName() const { return variableName_; }
    void SetVariableName(std::string name) { variableName_ = std::move(name); }

    // ---- formats ----
    const CharFormat& NewFormat() const { return newFormat_; }
    void SetNewFormat(const PartialFormat& format);
    // setTextFormat over [begin, end) (clamped).
    void ApplyFormat(size_t begin, size_t end, const PartialFormat& format);
    // getTextFormat: the attributes [begin, end) share (none for an empty range).
    PartialFormat FormatOf(size_t begin, size_t end) const;
    // The format of the first unit, with the font that draws it (the tag's own font or a device
    // font) and its height in twips: what a single-format view of the field shows.
    const TextFormat& Format() const;

    // ---- properties ----
    bool UsesDeviceFont() const { return !embedFonts_; }
    bool EmbedFonts() const { return embedFonts_; }
    void SetEmbedFonts(bool on) { Change(embedFonts_, on); }
    bool Multiline() const { return multiline_; }
    void SetMultiline(bool on) { Change(multiline_, on); }
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on) { Change(wordWrap_, on); }
    bool Html() const { return html_; }
    // A field that stops being an HTML field aligns its new text format left.
    void SetHtml(bool on) {
        if (html_ && !on) newFormat_.align = swf::TextAlign::Left;
        Change(html_, on);
    }
    bool Password() const { return password_; }
    void SetPassword(bool on) { Change(password_, on); }
    bool Border() const { return border_; }
    void SetBorder(bool on) { Change(border_, on); }
    bool Background() const { return background_; }
    void SetBackground(bool on) { Change(background_, on); }
    uint32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(uint32_t rgb) { Change(borderColor_, rgb & 0xFFFFFF); }
    uint32_t BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(uint32_t rgb) { Change(backgroundColor_, rgb & 0xFFFFFF); }
    AutoSize GetAutoSize() const { return autoSize_; }
    void SetAutoSize(AutoSize mode) { Change(autoSize_, mode); }
    bool Editable() const { return editable_; }
    void SetEditable(bool on) { editable_ = on; }
    bool Selectable() const { return selectable_; }
    void SetSelectable(bool on) { selectable_ = on; }
    bool CondenseWhite() const { return condenseWhite_; }
    void SetCondenseWhite(bool on) { condenseWhite_ = on; }
    int MaxChars() const { return maxChars_; }
    void SetMaxChars(int count) { maxChars_ = count < 0 ? 0 : count; }
    const std::optional<std::string>& Restrict() const { return restrict_; }
    void SetRestrict(std::optional<std::string> chars) { restrict_ = std::move(chars); }
    // textColor: the colour of the whole text and of the new text format.
    void SetTextColor(uint32_t rgb);

    // ---- geometry ----
    // The field rectangle in its own coordinate space (twips), after auto-sizing.
    render::Rect Bounds() const;
    // Sets the rectangle before auto-sizing (_width, _height of a field resize it).
    void SetDefinedBounds(const render::Rect& bounds);
    const render::Rect& DefinedBounds() const { return definedBounds_; }
    // The current layout (computed when the text, a format or the bounds changed).
    const TextLayoutResult& Layout() const;
    // textWidth, textHeight in twips.
    double TextWidth() const { return Layout().textWidth; }
    double TextHeight() const { return Layout().textHeight; }
    // Vertical scrolling in lines, 1-based: scroll is the first line shown.
    int Scroll() const;
    void SetScroll(int line);
    int MaxScroll() const;
    int BottomScroll() const;
    // Horizontal scrolling in pixels.
    int HScroll() const { return hscroll_; }
    void SetHScroll(int pixels);
    int MaxHScroll() const;

    // Draws the field: toDevice maps its coordinate space (twips) to device pixels.
    void Draw(render::Renderer& renderer, const render::Matrix& toDevice,
              const render::ColorTransform& colorTransform) const;
    // The background and border as a shape (empty when the field has neither).
    render::Shape FrameShape() const;

private:
    template <typename T>
    void Change(T& member, const T& value) {
        if (member == value) return;
        member = value;
        dirty_ = true;
    }
    void Relayout() const;
    FontPtr FontFor(const CharFormat& format) const;
    // The number of lines from `first` (0-based) that fit in the field's height.
    int VisibleLinesFrom(size_t first) const;

    RichText text_;
    CharFormat newFormat_;
    std::string variableName_;
    render::Rect definedBounds_;
    FontPtr tagFont_;  // the tag's embedded font with outlines
    DeviceFontLibrary* devices_ = nullptr;
    FontNameLookup fontsByName_;
    bool embedFonts_ = false;
    bool wordWrap_ = false;
    bool multiline_ = false;
    bool password_ = false;
    AutoSize autoSize_ = AutoSize::None;
    bool border_ = false;
    bool background_ = false;
    uint32_t borderColor_ = 0x000000;
    uint32_t backgroundColor_ = 0xFFFFFF;
    bool html_ = false;
    bool editable_ = false;
    bool selectable_ = true;
    bool condenseWhite_ = false;
    int maxChars_ = 0;
    std::optional<std::string> restrict_;
    int scroll_ = 1;
    int hscroll_ = 0;
    size_t selectionBegin_ = 0;
    size_t selectionEnd_ = 0;
    uint8_t swfVersion_ = 8;

    mutable bool dirty_ = true;
    mutable TextLayoutResult layout_;
    mutable render::Rect bounds_;
    mutable TextFormat format_;
};

}  // namespace flash::display
