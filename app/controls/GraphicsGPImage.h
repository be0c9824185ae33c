// A picture box: shows a caller-owned picture at its natural size, or scaled down to fit with its
// proportions kept, optionally inside a thin black border; a left click emits OnClick.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QImage;

namespace app {

// The box takes no keyboard focus until something listens to OnClick; then it is a tab stop
// and Space or Enter clicks it too.
class TGraphicsGPImage : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicsGPImage(QWidget* parent = nullptr);

    const QImage* Image() const { return image_; }
    // Stores the picture (null or empty for none) and repaints.
    void SetImage(const QImage* image);

    bool Boder() const { return boder_; }
    // A 1-pixel black rectangle along the edges.
    void SetBoder(bool boder);

    // Where a picture of size `image` is drawn in a box of size `control`: at its natural size,
    // centred, when it fits both ways; otherwise scaled down to fill the box's height (when the
    // box is relatively wider than the picture) or its width, centred the other way.
    static QRectF TargetRect(QSizeF control, QSizeF image);

    QSize sizeHint() const override;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;

private:
    const QImage* image_ = nullptr;
    bool boder_ = false;
    bool pressed_ = false;
};

}  // namespace app
