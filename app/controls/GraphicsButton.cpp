/*
 * Draws a push button whose face carries a caller-owned picture and an optional caption. SetImage
 * stores the pointer, then asks for a new layout and a repaint. sizeHint widens the standard hint
 * so the picture, its margins and the trimmed caption fit. paintEvent has the style draw an empty
 * button face, puts the picture at ImagePosition and centres the caption in the room to the right
 * of it. With no picture, sizeHint and paintEvent fall back to QPushButton's own behaviour.
 */
#include "app/controls/GraphicsButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/controls/Picture.h"

namespace app {

using controls::DrawPicture;
using controls::HasPicture;
using controls::PictureSize;

namespace {
// Room between the picture and the caption.
constexpr int kCaptionGap = 4;
// Left margin of the picture when there is a caption; sizeHint also uses it on the picture's right
// side and after the caption.
constexpr int kCaptionLeft = 5;
}  // namespace

TGraphicsButton::TGraphicsButton(QWidget* parent) : QPushButton(parent) {}

TGraphicsButton::TGraphicsButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {}

void TGraphicsButton::SetImage(const QImage* image) {
    image_ = image;
    // sizeHint depends on the picture, so layouts must be told the hint may have changed.
    updateGeometry();
    update();
}

QPoint TGraphicsButton::ImagePosition(QSize button, QSize image, bool hasCaption) {
    // Example: on a 100x30 button, a 16x16 picture sits at (42,7) with no caption and at (5,7)
    // with one.
    const int x = hasCaption ? kCaptionLeft : (button.width() - image.width()) / 2;
    return QPoint(x, (button.height() - image.height()) / 2);
}

QSize TGraphicsButton::sizeHint() const {
    QSize hint = QPushButton::sizeHint();
    if (!HasPicture(image_)) return hint;
    const QSize picture = PictureSize(*image_);
    // Example: a 16x16 picture and caption "  OK" (trimmed "OK", advance 14) give 16+10+4+14+5 =
    // 49 wide and 20 high; qMax never lets the hint fall below the standard one.
    int width = picture.width() + 2 * kCaptionLeft;
    if (!text().isEmpty()) {
        width += kCaptionGap + fontMetrics().horizontalAdvance(text().trimmed()) + kCaptionLeft;
    }
    return QSize(qMax(hint.width(), width), qMax(hint.height(), picture.height() + 4));
}

void TGraphicsButton::paintEvent(QPaintEvent* event) {
    if (!HasPicture(image_)) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Text and icon are cleared so the style draws only the bevel; the caption copy is drawn
    // afterwards.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QSize picture = PictureSize(*image_);
    const QPoint at = ImagePosition(size(), picture, !caption.isEmpty());
    DrawPicture(painter, at, *image_, this);

    if (!caption.isEmpty()) {
        // Captions of picture buttons start with spaces that kept them clear of the picture;
        // here the caption is centred in the room right of the picture instead.
        QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        // Only the left edge moves, to 4 px past the picture; the style's top, bottom and right
        // content edges are kept.
        room.setLeft(at.x() + picture.width() + kCaptionGap);
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
            // When the style does not underline shortcuts, the '&' marker is still consumed but no
            // underline is drawn.
            flags |= Qt::TextHideMnemonic;
        }
        painter.drawItemText(room, flags, option.palette, isEnabled(), caption.trimmed(),
                             QPalette::ButtonText);
    }
}

}  // namespace app
