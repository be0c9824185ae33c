// "Capture Image & Poster": the frame just grabbed from the preview and the poster picture the
// published page shows before its video starts. The grab can become the poster (once per
// opening), another picture can be chosen as poster, and either picture can be saved in the
// format of the extension chosen.
#pragma once

#include <QDialog>
#include <QImage>

class QPushButton;
class QTabWidget;

namespace app {

class TGraphicsGPImage;

class TfrmPoster : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPoster(QWidget* owner);

    // "Chang ..." with the file already chosen: a picture that cannot be read gets a message and
    // changes nothing; otherwise it is shown and becomes the poster of the published page.
    void ChangePoster(const QString& file);
    // "Save As" with the file already chosen: the page's picture (0 captured, 1 poster) in the
    // format of the file's extension. False (after a message) when it could not be saved.
    bool SavePicture(int page, const QString& file);

    // The save dialog's filter, its formats in the order offered.
    static QString SaveFilter();

private:
    void btnPosterClick();
    void btnChangeClick();
    void SaveAsClick(int page);

    QTabWidget* PageControl1_ = nullptr;
    TGraphicsGPImage* Image1_ = nullptr;
    TGraphicsGPImage* Image2_ = nullptr;
    QPushButton* btnPoster_ = nullptr;
    QImage FImageCapture;
    QImage FImagePoster;
    // The files the two pictures were read from (the save converts them).
    QString captureFile_;
    QString posterFile_;
};

// Makes the grabbed frame the poster: the engine's own poster file becomes a copy of the grab
// file and the poster path points at it again (a picture chosen earlier is left as it is).
void MakeGrabThePoster();

}  // namespace app
