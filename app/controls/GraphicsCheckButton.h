// A tool button that stays down or up: one picture for each state.
#pragma once

#include <QToolButton>

class QImage;

namespace app {

// Each button toggles on its own (a group of one where all up is allowed). The button face is
// the style's; the picture of the current state (caller-owned) is drawn over it at its natural
// size, centred.
class TGraphicsCheckButton : public QToolButton {
    Q_OBJECT
public:
    explicit TGraphicsCheckButton(QWidget* parent = nullptr);

    // Only stores the pictures (null or empty for none); they show on the next repaint.
    void SetImages(const QImage* downImage, const QImage* upImage);
    const QImage* DownImage() const { return downImage_; }
    const QImage* UpImage() const { return upImage_; }

    // Whether the button is down (checked). Setting it emits toggled but never clicked.
    bool Down() const { return isChecked(); }
    void SetDown(bool down) { setChecked(down); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* downImage_ = nullptr;
    const QImage* upImage_ = nullptr;
};

}  // namespace app
