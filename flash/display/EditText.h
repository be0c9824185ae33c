// Edit text (DefineEditText): a text field's text, font and paragraph format, its layout inside
// the field bounds, and drawing (background, border, then text clipped to the field).
//
// HTML fields keep only their text for now: tags are stripped and entities decoded. One format
// applies to the whole text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flash/text/DeviceFont.h"
#include "flash/text/TextLayout.h"
#include "flash/display/TextStatic.h"
#include "flash/render/Geometry.h"
#include "flash/render/Renderer.h"
#include "flash/render/Shape.h"
#include "flash/swf/Types.h"

namespace flash::display {

class EditText {
public:
    // `fonts` resolves the tag's font id; device fonts come from `devices` (the shared library
    // when null). The tag's own font is used when it has outlines and the field asks for them
    // (useOutlines); otherwise the system font of the same name draws the text.
    EditText(const swf::DefineEditText& tag, const FontLookup& fonts,
             DeviceFontLibrary* devices = nullptr);

    // The text as shown (UTF-8, line breaks as CR or LF).
    const std::string& Text() const { return text_; }
    void SetText(std::string_view utf8);
    // Sets HTML text: kept as its plain text.
    void SetHtmlText(std::string_view html);
    const std::string& VariableName() const { return variableName_; }

    const TextFormat& Format() const { return format_; }
    bool UsesDeviceFont() const { return deviceFont_; }
    bool Multiline() const { return multiline_; }
    bool WordWrap() const { return wordWrap_; }
    bool Html() const { return html_; }

    // The field rectangle in its own coordinate space (twips), after auto-sizing.
    render::Rect Bounds() const;
    // The current layout (computed when the text or the bounds changed).
    const TextLayoutResult& Layout() const;

    // Draws the field: toDevice maps its coordinate space (twips) to device pixels.
    void Draw(render::Renderer& renderer, const render::Matrix& toDevice,
              const render::ColorTransform& colorTransform) const;
    // The background and border as a shape (empty when the field has neither).
    render::Shape FrameShape() const;

private:
    void Relayout() const;

    std::string text_;
    std::string variableName_;
    TextFormat format_;
    render::Rect definedBounds_;
    bool deviceFont_ = false;
    bool wordWrap_ = false;
    bool multiline_ = false;
    bool password_ = false;
    bool autoSize_ = false;
    bool border_ = false;
    bool html_ = false;

    mutable bool dirty_ = true;
    mutable TextLayoutResult layout_;
    mutable render::Rect bounds_;
};

}  // namespace flash::display
