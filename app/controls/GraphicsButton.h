// A push button with a picture on its face.
#pragma once

#include <QPoint>
#include <QPushButton>

class QImage;

namespace app {

// The picture (caller-owned, never copied) is drawn at its natural size: near the left edge when
// the button has a caption (the caption is then drawn in the space right of the picture),
// centred when it has none. A disabled button shows the picture greyed.
class TGraphicsButton : public QPushButton {
    Q_OBJECT
public:
    explicit TGraphicsButton(QWidget* parent = nullptr);
    explicit TGraphicsButton(const QString& text, QWidget* parent = nullptr);

    const QImage* Image() const { return image_; }
    // Stores the picture (null or empty for none) and repaints.
    void SetImage(const QImage* image);

    // Top-left corner of the picture on a button: x is 5 with a caption, else the picture is
    // centred; y centres it (integer halves round down).
    static QPoint ImagePosition(QSize button, QSize image, bool hasCaption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* image_ = nullptr;
};

}  // namespace app
