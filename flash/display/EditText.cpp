// Text fields: font choice, auto-sizing, background and border, clipped drawing.
#include "flash/display/EditText.h"

#include "common/text/Utf.h"

namespace flash::display {

namespace {

// Flash's default text format font when a field names none.
constexpr std::string_view kDefaultFieldFont = "Times New Roman";
constexpr double kDefaultFieldHeight = 240;  // 12 points

}  // namespace

EditText::EditText(const swf::DefineEditText& tag, const FontLookup& fonts,
                   DeviceFontLibrary* devices) {
    if (!devices) devices = &DeviceFontLibrary::Shared();
    definedBounds_ = render::Rect{double(tag.bounds.xMin), double(tag.bounds.yMin),
                                  double(tag.bounds.xMax), double(tag.bounds.yMax)};
    wordWrap_ = tag.wordWrap;
    multiline_ = tag.multiline;
    password_ = tag.password;
    autoSize_ = tag.autoSize;
    border_ = tag.border;
    html_ = tag.html;
    variableName_ = tag.variableName;

    FontPtr embedded = tag.fontId && fonts ? fonts(*tag.fontId) : nullptr;
    if (embedded && tag.useOutlines && embedded->HasOutlines()) {
        format_.font = embedded;
    } else {
        std::string name(kDefaultFieldFont);
        bool bold = false;
        bool italic = false;
        if (embedded) {
            name = embedded->Name();
            bold = embedded->Bold();
            italic = embedded->Italic();
        } else if (tag.fontClass) {
            name = *tag.fontClass;
        }
        format_.font = devices->Find(name, bold, italic);
        deviceFont_ = true;
    }
    format_.height = (tag.fontId || tag.fontClass) ? double(tag.fontHeight) : kDefaultFieldHeight;
    if (tag.textColor) {
        format_.color =
            render::Rgba{tag.textColor->r, tag.textColor->g, tag.textColor->b, tag.textColor->a};
    }
    if (tag.layout) {
        format_.align = tag.layout->align;
        format_.leftMargin = tag.layout->leftMargin;
        format_.rightMargin = tag.layout->rightMargin;
        format_.indent = tag.layout->indent;
        format_.leading = tag.layout->leading;
    }
    if (tag.initialText) {
        if (html_) {
            SetHtmlText(*tag.initialText);
        } else {
            SetText(*tag.initialText);
        }
    }
}

void EditText::SetText(std::string_view utf8) {
    text_.assign(utf8);
    dirty_ = true;
}

void EditText::SetHtmlText(std::string_view html) {
    SetText(StripHtml(html));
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
    // Text that is not UTF-8 (movies before SWF 6) shows its bytes as Latin-1 characters.
    std::u32string shown = text::DecodeUtf8(text_, text::InvalidUtf8::Latin1);
    if (password_) {
        for (char32_t& c : shown) {
            if (c != U'\r' && c != U'\n') c = U'*';
        }
    }
    bounds_ = definedBounds_;
    auto layOut = [&] {
        layout_ = LayoutText(shown, format_, bounds_.Width() - 2 * kTextGutterTwips, wordWrap_,
                             bounds_.xMin + kTextGutterTwips, bounds_.yMin + kTextGutterTwips);
    };
    layOut();
    if (autoSize_) {
        // The field grows or shrinks to its text: in height always, in width when lines do not
        // wrap (anchored at the side the text is aligned to).
        bounds_.yMax = bounds_.yMin + layout_.textHeight + 2 * kTextGutterTwips;
        if (!wordWrap_) {
            const double width = layout_.textWidth + 2 * kTextGutterTwips;
            switch (format_.align) {
                case swf::TextAlign::Right:
                    bounds_.xMin = bounds_.xMax - width;
                    break;
                case swf::TextAlign::Center: {
                    const double centre = (bounds_.xMin + bounds_.xMax) / 2;
                    bounds_.xMin = centre - width / 2;
                    bounds_.xMax = centre + width / 2;
                    break;
                }
                default:
                    bounds_.xMax = bounds_.xMin + width;
                    break;
            }
            layOut();
        }
    }
    dirty_ = false;
}

render::Shape EditText::FrameShape() const {
    if (!border_) return render::Shape{};
    const render::Rect bounds = Bounds();
    render::ShapeBuilder builder;
    const uint32_t fill =
        builder.AddFill(render::FillStyle::Solid(render::Rgba{255, 255, 255, 255}));
    render::LineStyle line;
    line.width = 0;  // one device pixel, whatever the scale
    line.color = render::Rgba{0, 0, 0, 255};
    line.pixelHinting = true;
    const uint32_t stroke = builder.AddLine(line);
    builder.SetFill1(fill).SetLine(stroke).Rectangle(bounds.xMin, bounds.yMin, bounds.xMax,
                                                     bounds.yMax);
    return builder.Build();
}

void EditText::Draw(render::Renderer& renderer, const render::Matrix& toDevice,
                    const render::ColorTransform& colorTransform) const {
    const TextLayoutResult& layout = Layout();
    if (border_) renderer.DrawShape(FrameShape(), toDevice, colorTransform);

    const std::span<const TextRun> runs(&layout.run, 1);
    const render::Rect ink = TextRunBounds(runs);
    if (ink.Empty()) return;
    const render::Rect bounds = bounds_;
    const bool inside = ink.xMin >= bounds.xMin && ink.yMin >= bounds.yMin &&
                        ink.xMax <= bounds.xMax && ink.yMax <= bounds.yMax;
    if (inside) {
        DrawTextRuns(renderer, runs, toDevice, colorTransform);
        return;
    }
    // Text reaching outside the field is clipped to it.
    render::ShapeBuilder clip;
    clip.SetFill1(clip.AddFill(render::FillStyle::Solid(render::Rgba{255, 255, 255, 255})))
        .Rectangle(bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax);
    renderer.BeginMask();
    renderer.DrawShape(clip.Build(), toDevice, render::ColorTransform{});
    renderer.EndMask();
    DrawTextRuns(renderer, runs, toDevice, colorTransform);
    renderer.PopMask();
}

}  // namespace flash::display
