/*
 * Checkable tool button that shows one of two caller-owned pictures, chosen by its checked state.
 * SetImages only stores the pointers. sizeHint grows the standard hint to fit either picture plus
 * 8 px. paintEvent draws the style's button, then centres the current picture over it.
 */
#include "app/controls/GraphicsCheckButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "app/controls/Picture.h"

namespace app {

using controls::DrawPicture;
using controls::HasPicture;
using controls::PictureSize;

TGraphicsCheckButton::TGraphicsCheckButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoRaise(false);
    setFocusPolicy(Qt::StrongFocus);
}

void TGraphicsCheckButton::SetImages(const QImage* downImage, const QImage* upImage) {
    downImage_ = downImage;
    upImage_ = upImage;
}

QSize TGraphicsCheckButton::sizeHint() const {
    QSize hint = QToolButton::sizeHint();
    for (const QImage* image : {downImage_, upImage_}) {
        // Both pictures count, so the size does not change on toggling; a 24x24 picture asks for
        // at least 32x32.
        if (HasPicture(image)) hint = hint.expandedTo(PictureSize(*image) + QSize(8, 8));
    }
    return hint;
}

void TGraphicsCheckButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QImage* image = isChecked() ? downImage_ : upImage_;
    // Without a picture for this state, the style's own text and icon are drawn instead.
    if (HasPicture(image)) {
        option.text.clear();
        option.icon = QIcon();
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (!HasPicture(image)) return;
    const QSize picture = PictureSize(*image);
    DrawPicture(painter, QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2),
                *image, this);
}

}  // namespace app
