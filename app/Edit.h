// The edit panel (second left panel of the main window): the trim rectangle of the open movie
// with its aspect ratio, and its brightness and contrast; "More ..." opens the effects dialog.
// While the panel is visible the preview is in trim-editing mode: a box dragged there comes back
// through OnTrimChanged.
#pragma once

#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;

namespace app {

class TfrmHome;
class TGraphicsButton;

class TfrmEdit : public QWidget {
    Q_OBJECT
public:
    // `home` is the settings panel whose resolution controls follow the trim ("Original");
    // null leaves them alone.
    explicit TfrmEdit(TfrmHome* home, QWidget* parent = nullptr);

    // Refreshes the trim controls from the task record: the preview moved the box. The engine
    // already has the new box, so it is not told again.
    void OnTrimChanged();
    // Refreshes the two sliders and their reset buttons from the task record (the effects
    // dialog changed them).
    void SetAdjustValues();

    // Showing the panel begins trim editing in the preview, hiding it ends it.
    void setVisible(bool visible) override;

signals:
    // The output size may have changed with the trim (the watermark panel re-places its picture).
    void VideoSizeChanged();
    // The panel told the engine that it changed the trim (TrimChanged).
    void TrimSent();

private:
    void FormShow();
    void FormHide();
    void TrimEdited(QSpinBox* edit);
    void btnTrimResetClick();
    void lblClipAspectLinkClick();
    void ApplyClipAspect(int a, int b);
    void SendTrim();
    void RefreshTrim();
    void SyncOriginalResolution();
    void StoreAdjustValues();
    void ResetAdjust(QSlider* slider, TGraphicsButton* button);
    void btnEffectClick();

    TfrmHome* home_ = nullptr;
    bool FChanging = false;
    bool shown_ = false;

    TGraphicsButton* btnReturn_ = nullptr;
    QSlider* tbBrightness_ = nullptr;
    QSlider* tbContrast_ = nullptr;
    TGraphicsButton* btnResetBrightness_ = nullptr;
    TGraphicsButton* btnResetContrast_ = nullptr;
    QPushButton* btnEffect_ = nullptr;
    QSpinBox* spTrimLeft_ = nullptr;
    QSpinBox* spTrimTop_ = nullptr;
    QSpinBox* spTrimWidth_ = nullptr;
    QSpinBox* spTrimHeight_ = nullptr;
    QLabel* lblClipAspect_ = nullptr;
    TGraphicsButton* btnTrimReset_ = nullptr;
    QMenu* PopupMenu3_ = nullptr;
    QAction* ClipAspect4x3_ = nullptr;
    QAction* ClipAspect16x9_ = nullptr;
};

}  // namespace app
