// Drawing of the caller-owned pictures the controls show.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

class QPainter;
class QWidget;

namespace app::controls {

// A picture is a caller-owned image; a null pointer or an empty image is no picture.
inline bool HasPicture(const QImage* image) {
    return image != nullptr && !image->isNull();
}

// The size a picture is drawn at: its pixel size over its device pixel ratio.
QSize PictureSize(const QImage& image);

// Draws a picture at its natural size; greyed the way the style greys icons when `widget` is
// disabled.
void DrawPicture(QPainter& painter, const QPointF& topLeft, const QImage& image,
                 const QWidget* widget);

}  // namespace app::controls
