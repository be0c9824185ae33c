// The conversion settings panel: title, output formats with the browsers that play them, output
// size and frame rate, and the buttons that open a movie and start the recording.
#pragma once

#include <QWidget>

class QCommandLinkButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QSpinBox;
class QPushButton;

namespace app {

class FormatGroup;
class TGraphicsButton;

class TfrmHome : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHome(QWidget* parent = nullptr);

    // Fills and enables the panel from the task record (after every movie load).
    void OnTaskInfoChang();
    // Item 0 of the resolution list reads "Original(Trimed)" when the trim differs from the
    // whole frame, else "Original"; the stored choice stays selected.
    void CheckTrimed();
    // Sets the title as if typed (stores it in the task record).
    void SetTitle(const QString& title);
    // Selects "Original" and shows the output size of the task record with its aspect ratio
    // (the edit panel changed the trim while the choice is "Original").
    void ShowOriginalResolution();

private:
    // The user changed the output formats.
    void FormatsChanged(bool webm, bool mp4, bool ogg);
    void cmbResolutionChange();
    void SizeChanged();
    void lblAspectLinkClick();
    void ApplyAspect(int unitWidth, int unitHeight, int step);
    void OutputSizeChanged();
    void ShowOutputSize();

    bool FChanging = false;
    TGraphicsButton* btnOpen_ = nullptr;
    TGraphicsButton* btnDownload_ = nullptr;
    QLineEdit* edTitle_ = nullptr;
    FormatGroup* gbFormat_ = nullptr;
    QComboBox* cmbResolution_ = nullptr;
    QSpinBox* spWidth_ = nullptr;
    QSpinBox* spHeight_ = nullptr;
    QLabel* lblAspect_ = nullptr;
    QComboBox* cmbFrameRate_ = nullptr;
    TGraphicsButton* btnStart_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QCommandLinkButton* btnWater_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QAction* Aspect4x3_ = nullptr;
    QAction* Aspect16x9_ = nullptr;
};

}  // namespace app
