/*
 * Picture box widget. SetImage and SetBoder store state and repaint. paintEvent places the picture
 * with TargetRect: it is drawn unscaled when it fits and smoothly scaled when it does not. The
 * optional border and a focus frame follow. A matched left press and release, or Space or Enter,
 * emit OnClick. connectNotify makes the box a tab stop once OnClick gets a receiver.
 */
#include "app/controls/GraphicsGPImage.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "app/controls/Picture.h"

namespace app {

using controls::DrawPicture;
using controls::HasPicture;
using controls::PictureSize;

TGraphicsGPImage::TGraphicsGPImage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TGraphicsGPImage::SetImage(const QImage* image) {
    image_ = image;
    updateGeometry();
    update();
}

void TGraphicsGPImage::SetBoder(bool boder) {
    if (boder == boder_) return;
    boder_ = boder;
    update();
}

QRectF TGraphicsGPImage::TargetRect(QSizeF control, QSizeF image) {
    const qreal cw = control.width(), ch = control.height();
    const qreal iw = image.width(), ih = image.height();
    // An empty picture yields an empty rectangle, so nothing is drawn.
    if (iw <= 0 || ih <= 0) return QRectF();
    if (cw >= iw && ch >= ih) return QRectF((cw - iw) / 2, (ch - ih) / 2, iw, ih);
    // Compares the aspect ratios cw/ch and iw/ih by cross-multiplying. Example: a 100x50 box and a
    // 200x200 picture give 20000 >= 10000, so w = 50 and the rectangle is (25,0,50,50).
    if (cw * ih >= iw * ch) {
        const qreal w = iw * ch / ih;
        return QRectF((cw - w) / 2, 0, w, ch);
    }
    const qreal h = cw * ih / iw;
    return QRectF(0, (ch - h) / 2, cw, h);
}

QSize TGraphicsGPImage::sizeHint() const {
    // 32x32 is the hint when there is no picture.
    return HasPicture(image_) ? PictureSize(*image_) : QSize(32, 32);
}

void TGraphicsGPImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (HasPicture(image_)) {
        const QRectF target = TargetRect(QSizeF(size()), image_->deviceIndependentSize());
        // An unchanged size means the picture fit, so it goes through DrawPicture at natural size.
        if (target.size() == image_->deviceIndependentSize()) {
            DrawPicture(painter, target.topLeft(), *image_, this);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, *image_);
        }
    }
    if (boder_) {
        // The pixels (0,0)-(width-1,height-1) along the edges, filled so that the line covers a
        // whole logical pixel at any device pixel ratio.
        const qreal w = width(), h = height();
        for (const QRectF& edge : {QRectF(0, 0, w, 1), QRectF(0, h - 1, w, 1), QRectF(0, 0, 1, h),
                                   QRectF(w - 1, 0, 1, h)}) {
            painter.fillRect(edge, Qt::black);
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TGraphicsGPImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Remembers that the press began here; a release is a click only after such a press.
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TGraphicsGPImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        // A release outside the box still ends the press but emits nothing.
        if (rect().contains(event->position().toPoint())) emit OnClick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TGraphicsGPImage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Auto-repeats are ignored, so holding the key clicks once.
            if (!event->isAutoRepeat()) emit OnClick();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TGraphicsGPImage::connectNotify(const QMetaMethod& signal) {
    // Only a NoFocus policy is raised; a policy set by the caller stays, and disconnecting does
    // not lower it again.
    if (signal == QMetaMethod::fromSignal(&TGraphicsGPImage::OnClick) &&
        focusPolicy() == Qt::NoFocus) {
        setFocusPolicy(Qt::TabFocus);
    }
    QWidget::connectNotify(signal);
}

}  // namespace app
