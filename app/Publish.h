// The publish window ("Publish"): the last window of a conversion run. It shows the page made in
// the output folder in an embedded browser and lets the user choose the template, the video's
// autoplay/controls/loop and, for templates that show one, the advertisement picture, link and
// size; every change makes the page anew and reloads the preview. It opens the page in the
// default browser and the output folder in the file manager. Closing it brings the main window
// back with a restarted preview.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QCommandLinkButton;
class QSlider;
class QToolButton;
class QWebEngineView;

namespace app {

class AdvertisementGroup;
class TGraphicsButton;

class TfrmPublish : public QWidget {
    Q_OBJECT
public:
    TfrmPublish();
    // Posts WM_PREVIEW_RESTART to the main window.
    ~TfrmPublish() override;

    // Called right after the window is shown: loads the controls from the task record and makes
    // the page.
    void InitForm();

    // What "AddFile" does once a file is chosen: a picture the imaging code cannot read (or of no
    // size) is refused with the message and nothing changes; otherwise it becomes the
    // advertisement, fitted into the output frame, and the page is made anew. True when taken.
    bool AddAdvertisement(const QString& file);

    int zoom() const { return FZoomValue; }
    // The zoom menu's entries (125, 100, 75, 50, 25 %), as the drop-down arrow shows them.
    QMenu* zoomMenu() const { return PopupMenu1_; }
    QWebEngineView* browser() const { return WebBrowser1_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RefreshPreview();
    void EnableAdvertisement(bool hasPicture, bool supported);
    void SetZoom(int percent);
    void CheckZoomMenu();
    bool TemplateSupportsAd(int index) const;
    void btnDeleteAdClick();
    // seWidthAd or seHeightAd changed (the other side followed with "Keep aspect ratio").
    void AdSizeChanged(int width, int height);
    void edAdLinkExit();
    void PlayerOptionClicked();
    void OpenPage();
    void OpenFolder();

    bool FChanging = false;
    int FZoomValue = 100;

    QWidget* Panel1_ = nullptr;
    QLabel* lblOutputFolder_ = nullptr;
    QComboBox* cmbTemplates_ = nullptr;
    QCheckBox* cbxAutoplay_ = nullptr;
    QCheckBox* cbxControls_ = nullptr;
    QCheckBox* cbxLoop_ = nullptr;
    AdvertisementGroup* GroupBox3_ = nullptr;
    QCommandLinkButton* btnOpen_ = nullptr;
    TGraphicsButton* btnFinish_ = nullptr;
    QWebEngineView* WebBrowser1_ = nullptr;
    QToolButton* btnZoom_ = nullptr;
    QSlider* tbZoom_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
};

}  // namespace app
