// The web download window ("Download from web"). It loads the user's page in WebBrowser1 behind
// a modal wait, lets the page's scripts settle, hands a snapshot of the live page (the document
// and its frames, as serialized HTML) to the engine's scan, and then shows the found movies in
// WebBrowser2: one movie at once, several through the engine's list page and the "All" entry of
// the address list. "Download" fetches the chosen movie into a temporary file and opens it in
// the main window (the window then closes); "Save as ..." fetches it into a file the user
// chooses. New windows asked for by either page never open. The main window is hidden while
// this window is open and comes back when it is destroyed.
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <thread>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace app {

class TfrmLoading;
class TGraphicsButton;

class TfrmDownload : public QWidget {
    Q_OBJECT
public:
    TfrmDownload();
    // Posts WM_MAIN_SHOW to the main window.
    ~TfrmDownload() override;

    // Loads the page at url and scans it (see the header's comment). Called right after the
    // window is shown; returns once the page was scanned or the window is closing.
    void BeginNavigate(const QString& url);

    // How long the page's scripts are given after the load has finished before the snapshot is
    // taken (a movie inserted by a script after the load is found). Tests may shorten it.
    void SetSettleTime(int milliseconds) { settleMs_ = milliseconds; }

    // The snapshot of an address the browser would save instead of showing (a movie typed
    // directly): a page that embeds it.
    static QByteArray FileSnapshot(const QUrl& url);

    QWebEngineView* browser1() const { return WebBrowser1_; }
    QWebEngineView* browser2() const { return WebBrowser2_; }
    // The address of the engine's list page when several movies were found; else empty.
    QString homeUrl() const { return FHomeUrl; }
    QString statusText() const;

private:
    void CheckPageLoaded();
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void TakeSnapshot();
    // Ends the page's wait with the snapshot once the documents of its unreadable frames are in.
    void CompleteSnapshot(QJsonObject page);
    void ShowFoundMovies();
    // Shows list entry `index` in WebBrowser2 (0: the list page, k: movie k - 1).
    void ShowEntry(int index);
    // Selects the entry of `url` in the list (not found: "All"), under FChanging.
    void SelectAddress(const QUrl& url);
    // The list entry of url (compared as addresses), or -1.
    int IndexOf(const QUrl& url) const;
    void EnableButtons(int index);
    void cmbURLListChange(int index);
    void btnDownloadClick();
    void btnSaveAsClick();
    // Downloads the chosen entry into path behind a modal wait; true when the file is complete.
    bool DownloadTo(const QString& path);
    void SetWebBrowser2Status(const QString& text);

    bool FWebBrowser1Stop = false;
    bool FChanging = false;
    QString FHomeUrl;
    int FTimer2Count = 0;

    bool navigateError_ = false;
    int settleMs_ = 1500;
    QByteArray snapshot_;
    // Fetches the frames the page's own view cannot read; joined when the window goes.
    std::thread frameFetch_;
    QPointer<TfrmLoading> loading_;

    QWidget* Panel1_ = nullptr;
    TGraphicsButton* btnBack_ = nullptr;
    TGraphicsButton* btnForward_ = nullptr;
    QLabel* lblList_ = nullptr;
    QComboBox* cmbURLList_ = nullptr;
    QPushButton* btnDownload_ = nullptr;
    QPushButton* btnSaveAs_ = nullptr;
    QWebEngineView* WebBrowser1_ = nullptr;
    QWebEngineView* WebBrowser2_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* ProgressBar1_ = nullptr;
    QTimer Timer2_;
    QTimer settle_;
};

}  // namespace app
