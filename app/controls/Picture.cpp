/*
 * Draws caller-owned images at their device-independent size, greying them through the widget's
 * style when the widget is disabled.
 */
#include "app/controls/Picture.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace app::controls {

QSize PictureSize(const QImage& image) {
    return image.deviceIndependentSize().toSize();
}

void DrawPicture(QPainter& painter, const QPointF& topLeft, const QImage& image,
                 const QWidget* widget) {
    if (image.isNull()) return;
    // A null widget counts as enabled, so the image is then drawn as it is.
    if (widget == nullptr || widget->isEnabled()) {
        painter.drawImage(topLeft, image);
        return;
    }
    QStyleOption option;
    // initFrom copies the widget's state and palette, which the style reads when it makes the
    // greyed pixmap.
    option.initFrom(widget);
    const QPixmap greyed =
        widget->style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(image), &option);
    painter.drawPixmap(topLeft, greyed);
}

}  // namespace app::controls
