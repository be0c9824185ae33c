/*
 * Tool button that acts as a radio button, with a picture and text painted on its face. Group
 * index 0 relies on Qt auto-exclusivity among siblings. Any other index turns that off; instead
 * ReleaseGroupSiblings unchecks same-index direct siblings whenever this button goes down, via the
 * toggled connection or SetGroupIndex. nextCheckState keeps a checked numbered button down unless
 * AllowAllUp is set. Painting draws the style's face without text or icon, then the picture at
 * ImageLeft and the text 16 px to its right.
 */
#include "app/controls/GraphicsGroupRadio.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "app/controls/Picture.h"

namespace app {

using controls::DrawPicture;
using controls::HasPicture;
using controls::PictureSize;

namespace {
// Gap between the picture's right edge and the text.
constexpr int kTextGap = 16;

QSize PictureSizeOf(const QImage* image) {
    return HasPicture(image) ? PictureSize(*image) : QSize(0, 0);
}
}  // namespace

TGraphicsGroupRadio::TGraphicsGroupRadio(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoExclusive(true);
    setAutoRaise(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::toggled, this, [this](bool down) {
        // Only a button going down acts; siblings going up emit toggled(false), which does nothing
        // here, so there is no recursion.
        if (down && groupIndex_ != 0) ReleaseGroupSiblings();
    });
}

void TGraphicsGroupRadio::SetGroupIndex(int groupIndex) {
    groupIndex_ = groupIndex;
    // A numbered group replaces the exclusivity among all siblings.
    setAutoExclusive(groupIndex == 0);
    // A button that is already checked when it joins a group clears the others at once.
    if (groupIndex != 0 && isChecked()) ReleaseGroupSiblings();
}

void TGraphicsGroupRadio::SetAllowAllUp(bool allowAllUp) { allowAllUp_ = allowAllUp; }

void TGraphicsGroupRadio::nextCheckState() {
    // In a numbered group the checked button stays down unless all-up is allowed.
    if (groupIndex_ != 0 && isChecked() && !allowAllUp_) return;
    QToolButton::nextCheckState();
}

void TGraphicsGroupRadio::ReleaseGroupSiblings() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    for (auto* sibling :
         parent->findChildren<TGraphicsGroupRadio*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling != this && sibling->groupIndex_ == groupIndex_) sibling->setChecked(false);
    }
}

void TGraphicsGroupRadio::SetImageLeft(int imageLeft) {
    if (imageLeft == imageLeft_) return;
    imageLeft_ = imageLeft;
    updateGeometry();
    update();
}

void TGraphicsGroupRadio::SetImage(const QImage* image, const QString& btnText) {
    image_ = image;
    btnText_ = btnText;
    // An empty text leaves any earlier accessible name in place.
    if (!btnText.isEmpty()) setAccessibleName(btnText);
    updateGeometry();
}

QPoint TGraphicsGroupRadio::ImagePosition(int buttonHeight, QSize image, int imageLeft) {
    return QPoint(imageLeft, (buttonHeight - image.height()) / 2);
}

int TGraphicsGroupRadio::TextLeft(QSize image, int imageLeft) {
    return imageLeft + image.width() + kTextGap;
}

QSize TGraphicsGroupRadio::sizeHint() const {
    const QSize picture = PictureSizeOf(image_);
    // Example: ImageLeft 16, a 24x24 picture and text "Go" (advance 14) give 56 wide without text
    // and 56+14+16 = 86 with it. A font height of 16 makes the height 24+8 = 32.
    int width = imageLeft_ + picture.width() + imageLeft_;
    if (!btnText_.isEmpty()) {
        width =
            TextLeft(picture, imageLeft_) + fontMetrics().horizontalAdvance(btnText_) + imageLeft_;
    }
    const int height = qMax(picture.height(), fontMetrics().height()) + 8;
    return QToolButton::sizeHint().expandedTo(QSize(width, height));
}

void TGraphicsGroupRadio::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QSize picture = PictureSizeOf(image_);
    if (HasPicture(image_)) {
        DrawPicture(painter, ImagePosition(height(), picture, imageLeft_), *image_, this);
    }
    if (!btnText_.isEmpty()) {
        const QRect room(TextLeft(picture, imageLeft_), 0,
                         qMax(0, width() - TextLeft(picture, imageLeft_)), height());
        painter.drawItemText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             option.palette, isEnabled(), btnText_, QPalette::ButtonText);
    }
}

}  // namespace app
