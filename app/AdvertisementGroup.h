// The advertisement group box ("GroupBox3") of the watermark panel, the publish window and the
// Options dialog: the picture (`edAd`, its add button and `btnDeleteAd`), the link (`edAdLink`)
// and, where the window sets a size, `seWidthAd`/`seHeightAd` with "Keep aspect ratio"
// (`cbxKeepScaleAd`) and the size hint (`lblSizeHintAd`).
//
// The group only shows and reports: it writes no record. Each window loads it with the Show*
// calls (which emit nothing) and writes its own record (the task or the Settings) from the
// signals, which come only from the user's changes. The keep-aspect arithmetic lives here.
#pragma once

#include <QGroupBox>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace app {

class TGraphicsButton;

class AdvertisementGroup : public QGroupBox {
    Q_OBJECT
public:
    // What differs between the windows that show the group.
    struct Design {
        QString pictureCaption;     // the picture row's label ("Picture:", "Picture File:")
        const char* addButtonName;  // object name of the add button ("btnAddAd", "btnImageAd")
        bool size = true;           // width, height, "Keep aspect ratio" and the size hint
        // A typed width or height counts once the number is complete (Return or leaving the
        // field), not at every key.
        bool sizeWhenComplete = false;
    };

    AdvertisementGroup(const QString& title, const Design& design, QWidget* parent);

    // Loading from a record; none of these emit a signal.
    // The picture's path and the pixel size of its file (the ratio "Keep aspect ratio" keeps
    // and the hint shows). An empty path for none.
    void ShowPicture(const QString& file, int pictureWidth, int pictureHeight);
    void ShowLink(const QString& link);
    // The spin edits take minimum..width and minimum..height.
    void SetSizeRange(int minimum, int width, int height);
    void ShowSize(int width, int height);

    // With a picture: the delete button, the link, the size fields and "Keep aspect ratio" are
    // enabled and the hint tells the output size and the picture's; without, they are disabled
    // and the hint is empty.
    void EnableControls(bool hasPicture, int outputWidth, int outputHeight);
    // The add button (the publish window offers it only for templates that show an
    // advertisement).
    void SetAddEnabled(bool on);

    QString link() const;

signals:
    // The user chose a file in the open dialog ("Select Advertisement Picture"); the window
    // checks and takes it.
    void PictureChosen(const QString& file);
    void DeleteClicked();
    // Every change of the link's text by the user.
    void LinkChanged(const QString& text);
    // The user left the link field or pressed Return in it.
    void LinkEditingFinished();
    // The user changed the width or the height; with "Keep aspect ratio" the other side has
    // followed (and may lie outside the spin edit's range, which shows it clamped).
    void SizeChanged(int width, int height);

private:
    void SideChanged(bool width);

    bool FChanging = false;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    QLineEdit* edAd_ = nullptr;
    TGraphicsButton* btnAddAd_ = nullptr;
    TGraphicsButton* btnDeleteAd_ = nullptr;
    QLineEdit* edAdLink_ = nullptr;
    QSpinBox* seWidthAd_ = nullptr;
    QSpinBox* seHeightAd_ = nullptr;
    QCheckBox* cbxKeepScaleAd_ = nullptr;
    QLabel* lblSizeHintAd_ = nullptr;
};

}  // namespace app
