// A tool button that works as a radio button among the buttons of its group, with a picture and
// a text of its own drawn on its face.
#pragma once

#include <QString>
#include <QToolButton>

class QImage;

namespace app {

// Exclusive among its sibling buttons (auto-exclusive); a button added to an exclusive
// QButtonGroup follows that group instead. Clicking the checked button keeps it checked; the
// arrow keys move to the neighbours and check them.
//
// With a group index other than 0 the button is exclusive only among the siblings of the same
// index (several groups can share one parent); with AllowAllUp as well, clicking the checked
// button releases it, so the group can have no button down.
class TGraphicsGroupRadio : public QToolButton {
    Q_OBJECT
public:
    explicit TGraphicsGroupRadio(QWidget* parent = nullptr);

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int groupIndex);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool allowAllUp);

    // Left edge of the picture, in device-independent pixels (16 by default).
    int ImageLeft() const { return imageLeft_; }
    void SetImageLeft(int imageLeft);

    // Only stores the picture (caller-owned; null or empty for none) and the text shown beside
    // it; they show on the next repaint. The text also names the button for accessibility.
    void SetImage(const QImage* image, const QString& btnText);
    const QImage* Image() const { return image_; }
    QString BtnText() const { return btnText_; }

    // Where the picture and the text start on a button of height `buttonHeight`: the picture at
    // (imageLeft, centred vertically), the text at imageLeft + picture width + 16.
    static QPoint ImagePosition(int buttonHeight, QSize image, int imageLeft);
    static int TextLeft(QSize image, int imageLeft);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    // A button of a numbered group going down takes the others of its group up.
    void ReleaseGroupSiblings();

    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    const QImage* image_ = nullptr;
    QString btnText_;
    int imageLeft_ = 16;
};

}  // namespace app
