/*
 * Implements the download-from-web window. The first browser loads the typed address and waits for
 * it to settle. It then captures a JSON snapshot of the page and its frames, fetching other-origin
 * frames on a worker thread, and passes it to the engine's ScanWebPage. The movies found are
 * listed in a combo box and shown in a second browser, from which the user downloads one into the
 * main window or saves it to a file. BeginNavigate runs the whole scan inside a modal loading
 * dialog: the load, timer, script and fetch callbacks end it by accepting when a snapshot is ready
 * or rejecting on load failure. FWebBrowser1Stop lets only the first of those outcomes count, and
 * FChanging silences cmbURLListChange while the code itself moves the selection.
 */
#include "app/Download.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <functional>

#include "app/Defines.h"
#include "app/Loading.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"

namespace app {
namespace {

// The page snapshot, taken in the application's own script world so that the page's scripts
// can neither see nor change it: the document's serialized DOM and, for every frame and inline
// frame element in document order, its document when it can be read (same origin). A frame of
// another origin cannot be read from here: it keeps its place with its address and no text.
const char kSnapshotScript[] = R"JS(
(function () {
  function snap(doc, url, depth) {
    var node = {url: url, html: doc.documentElement ? doc.documentElement.outerHTML : "",
                frames: []};
    var frames = doc.querySelectorAll("frame, iframe");
    for (var i = 0; i < frames.length; ++i) {
      var element = frames[i];
      var inner = null;
      try { inner = element.contentDocument; } catch (e) { inner = null; }
      if (inner && inner.documentElement && depth < 40) {
        node.frames.push(snap(inner, inner.URL, depth + 1));
      } else {
        node.frames.push({url: element.src || "about:blank", html: ""});
      }
    }
    return node;
  }
  return snap(document, document.URL, 0);
})()
)JS";

// A browser page whose script dialogs stay silent and whose new windows never open. The list
// browser also hands clicks on a found movie's link to the window instead of following them
// (the browser cannot show a movie; the window shows the movie's own entry instead).
class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // Set only on the list browser's page. It returns true when the window has taken the link
    // over, and the navigation is then refused.
    std::function<bool(const QUrl&)> linkToMovie;

protected:
    // Returning null refuses every popup or new-window request from the page.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Every confirm is answered as Cancel, and every prompt below as cancelled.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    // Only link clicks in the main frame are offered to linkToMovie. Frame navigations, redirects
    // and loads started by code always go ahead.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (linkToMovie && isMainFrame && type == NavigationTypeLinkClicked) {
            return !linkToMovie(url);
        }
        return true;
    }
};

// The index is zero-based into the engine's list of found movies, which the engine returns as
// UTF-16 text.
QString FoundUrl(int index) {
    return QString::fromStdU16String(Low().GetFoundUrl(index));
}

// The entry page of one found movie in the list browser.
QString MoviePage(const QString& url, int width, int height) {
    // The size line appears only when both sides are positive; otherwise the page leaves it out.
    QString size;
    if (width > 0 && height > 0) {
        size = QStringLiteral("<p>%1 %2 x %3</p>")
                   .arg(QCoreApplication::translate("app::TfrmDownload", "Size:"))
                   .arg(width)
                   .arg(height);
    }
    // %1 is used twice, so the page's title is the movie's address; ShowEntry and the titleChanged
    // handler rely on this. The multi-argument arg fills all placeholders in one pass, so a "%2"
    // inside an address is not substituted again.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
               "<style>body{font-family:sans-serif;margin:32px;color:#202020}"
               "h2{font-weight:normal}p.url{word-break:break-all;font-family:monospace;"
               "background:#f0f0f0;padding:8px}</style></head><body>"
               "<h2>%2</h2><p class=\"url\">%1</p>%3<p>%4</p></body></html>")
        .arg(url.toHtmlEscaped(), QCoreApplication::translate("app::TfrmDownload", "Flash movie"),
             size,
             QCoreApplication::translate("app::TfrmDownload",
                                         "\"Download\" opens the movie; \"Save as ...\" keeps "
                                         "it in a file.")
                 .toHtmlEscaped());
}

}  // namespace

TfrmDownload::TfrmDownload() {
    setObjectName(QStringLiteral("frmDownload"));
    // Every close() destroys the window, and its destructor then tells the main window to show
    // itself. Each early exit in BeginNavigate calls close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Its own button on the taskbar: a top-level window without owner.
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Download from web"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The toolbar stays hidden until ShowFoundMovies has a list to show.
    Panel1_ = new QWidget(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    Panel1_->setFixedHeight(49);
    auto* row = new QHBoxLayout(Panel1_);
    row->setContentsMargins(8, 6, 8, 6);
    btnBack_ = new TGraphicsButton(tr("Go back"), Panel1_);
    btnBack_->setObjectName(QStringLiteral("btnBack"));
    btnForward_ = new TGraphicsButton(tr("Go Forward"), Panel1_);
    btnForward_->setObjectName(QStringLiteral("btnForward"));
    lblList_ = new QLabel(tr("URL List:"), Panel1_);
    lblList_->setObjectName(QStringLiteral("lblList"));
    cmbURLList_ = new QComboBox(Panel1_);
    cmbURLList_->setObjectName(QStringLiteral("cmbURLList"));
    cmbURLList_->setMaxVisibleItems(100);
    cmbURLList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbURLList_->setMinimumContentsLength(40);
    btnDownload_ = new QPushButton(tr("Download"), Panel1_);
    btnDownload_->setObjectName(QStringLiteral("btnDownload"));
    btnSaveAs_ = new QPushButton(tr("Save as ..."), Panel1_);
    btnSaveAs_->setObjectName(QStringLiteral("btnSaveAs"));
    // The casts put both button types into one braced list. All four buttons start disabled: back
    // and forward until the list browser has history, download and save until a movie is selected.
    for (QPushButton* b : {static_cast<QPushButton*>(btnBack_),
                           static_cast<QPushButton*>(btnForward_), btnDownload_, btnSaveAs_}) {
        b->setEnabled(false);
        b->setMinimumWidth(90);
    }
    row->addWidget(btnBack_);
    row->addWidget(btnForward_);
    row->addSpacing(12);
    row->addWidget(lblList_);
    row->addWidget(cmbURLList_, 1);
    row->addSpacing(12);
    row->addWidget(btnDownload_);
    row->addWidget(btnSaveAs_);
    Panel1_->hide();
    column->addWidget(Panel1_);

    WebBrowser1_ = new QWebEngineView(this);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1_->setPage(new SilentPage(WebBrowser1_));
    WebBrowser1_->setContextMenuPolicy(Qt::NoContextMenu);
    column->addWidget(WebBrowser1_, 1);
    WebBrowser2_ = new QWebEngineView(this);
    WebBrowser2_->setObjectName(QStringLiteral("WebBrowser2"));
    auto* listPage = new SilentPage(WebBrowser2_);
    // A clicked link is taken over only when there is a list page, which happens with several
    // movies. Index 0 is "All" and -1 is an unknown address; both are followed normally. The
    // change is queued because changing the selection loads a new entry page, which should not
    // start from inside the browser's navigation decision.
    listPage->linkToMovie = [this](const QUrl& url) {
        if (FHomeUrl.isEmpty()) return false;
        const int index = IndexOf(url);
        if (index <= 0) return false;
        // Acted on outside the browser's callback.
        QMetaObject::invokeMethod(
            this, [this, index] { cmbURLList_->setCurrentIndex(index); }, Qt::QueuedConnection);
        return true;
    };
    WebBrowser2_->setPage(listPage);
    WebBrowser2_->hide();
    column->addWidget(WebBrowser2_, 1);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setSizeGripEnabled(false);
    statusLabel_ = new QLabel(tr("Ready"), StatusBar1_);
    statusLabel_->setObjectName(QStringLiteral("lblStatus"));
    StatusBar1_->addWidget(statusLabel_, 1);
    ProgressBar1_ = new QProgressBar(StatusBar1_);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setFixedWidth(100);
    ProgressBar1_->setTextVisible(false);
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    StatusBar1_->addPermanentWidget(ProgressBar1_);
    column->addWidget(StatusBar1_);

    // The dots cycle 1, 2, 3, 1. The count restarts at 0 in SetWebBrowser2Status, so the first
    // tick still shows one dot.
    Timer2_.setInterval(500);
    connect(&Timer2_, &QTimer::timeout, this, [this] {
        statusLabel_->setText(tr("Loading") + QStringLiteral(" ") +
                              QString(FTimer2Count + 1, QLatin1Char('.')));
        FTimer2Count = (FTimer2Count + 1) % 3;
    });
    // Each successful load restarts this single-shot timer and each new load start stops it. So
    // only a page that stays quiet for settleMs_ is snapshotted.
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &TfrmDownload::TakeSnapshot);

    // The scan browser.
    connect(WebBrowser1_->page(), &QWebEnginePage::loadingChanged, this,
            &TfrmDownload::OnLoadingChanged);
    connect(WebBrowser1_->page(), &QWebEnginePage::linkHovered, statusLabel_, &QLabel::setText);
    // An address the browser cannot show (it would be saved instead): nothing is saved; a movie
    // is scanned as a page that holds it, as a browser with the Flash player showed it.
    connect(WebBrowser1_->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* request) {
                // Downloads from the list browser also arrive here and are left alone. Each
                // scan-browser download is cancelled first, so nothing is written. Only while a
                // scan still waits does it end the wait, with a one-element page that embeds the
                // address.
                if (request->page() != WebBrowser1_->page()) return;
                request->cancel();
                if (FWebBrowser1Stop || !loading_) return;
                FWebBrowser1Stop = true;
                snapshot_ = FileSnapshot(request->url());
                loading_->accept();
            });
    // The list browser.
    connect(WebBrowser2_->page(), &QWebEnginePage::linkHovered, this,
            &TfrmDownload::SetWebBrowser2Status);
    // While the list browser loads, the status shows its address; SetWebBrowser2Status may replace
    // that with the dots.
    connect(WebBrowser2_, &QWebEngineView::loadStarted, this,
            [this] { SetWebBrowser2Status(WebBrowser2_->url().toString()); });
    connect(WebBrowser2_, &QWebEngineView::loadFinished, this,
            [this] { SetWebBrowser2Status(tr("Done")); });
    // Whenever the list browser's address changes, the back and forward buttons follow its
    // history. With a list, the combo selection follows the shown page; an entry page that reports
    // a data: address is matched by its title in the next handler instead.
    connect(WebBrowser2_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        btnBack_->setEnabled(WebBrowser2_->history()->canGoBack());
        btnForward_->setEnabled(WebBrowser2_->history()->canGoForward());
        // A movie's entry page is selected by whoever shows it, or by its title on history steps.
        if (!FHomeUrl.isEmpty() && url.scheme() != QLatin1String("data")) SelectAddress(url);
    });
    connect(WebBrowser2_, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        if (!FHomeUrl.isEmpty() && WebBrowser2_->url().scheme() == QLatin1String("data")) {
            SelectAddress(QUrl(title));
        }
    });
    // Either browser's load progress.
    for (QWebEngineView* view : {WebBrowser1_, WebBrowser2_}) {
        // Only the visible browser drives the progress bar, and each finished load resets it to 0.
        connect(view, &QWebEngineView::loadProgress, this, [this, view](int percent) {
            if (view->isVisible()) ProgressBar1_->setValue(percent);
        });
        connect(view, &QWebEngineView::loadFinished, ProgressBar1_,
                [this] { ProgressBar1_->setValue(0); });
    }
    connect(btnBack_, &QPushButton::clicked, WebBrowser2_, &QWebEngineView::back);
    connect(btnForward_, &QPushButton::clicked, WebBrowser2_, &QWebEngineView::forward);
    connect(cmbURLList_, &QComboBox::currentIndexChanged, this, &TfrmDownload::cmbURLListChange);
    connect(btnDownload_, &QPushButton::clicked, this, &TfrmDownload::btnDownloadClick);
    connect(btnSaveAs_, &QPushButton::clicked, this, &TfrmDownload::btnSaveAsClick);

    // FormCreate: the main window's state, position and size.
    resize(1008, 592);
    // The window takes the main window's geometry and state, but is never shown minimised.
    if (TfrmMain* main = MainWindow()) {
        setGeometry(main->geometry());
        setWindowState(main->windowState() & ~Qt::WindowMinimized);
    }
}

// The fetch thread is joined before the members it reads go away. Its queued result checks a
// QPointer, so it is dropped once the window is gone.
TfrmDownload::~TfrmDownload() {
    if (frameFetch_.joinable()) frameFetch_.join();
    if (TfrmMain* main = MainWindow()) {
        Low().PostWindowMessage(main->notifyHandle(), WM_MAIN_SHOW, 0, 0);
    }
}

QString TfrmDownload::statusText() const {
    return statusLabel_->text();
}

// Resets the scan state and starts the load. exec then runs a nested event loop in which the load,
// settle, script and download callbacks end the dialog through loading_.
void TfrmDownload::BeginNavigate(const QString& url) {
    WebBrowser2_->hide();
    WebBrowser1_->show();
    FWebBrowser1Stop = false;
    navigateError_ = false;
    snapshot_.clear();
    WebBrowser1_->load(QUrl(url));

    auto* loading = new TfrmLoading(this);
    loading_ = loading;
    const int result = loading->exec();
    delete loading;
    // After the dialog ends, late load events, timer ticks and script callbacks see the stop flag
    // and do nothing.
    FWebBrowser1Stop = true;
    settle_.stop();
    // A rejection caused by a load failure shows "Navigate Error." Any other rejection closes the
    // window silently.
    if (result != QDialog::Accepted) {
        WebBrowser1_->stop();
        if (navigateError_) ShowError(this, tr("Navigate Error."));
        close();
        return;
    }

    // ScanWebPage returns 0 when movies were found, 1 when none were found, and anything else on
    // an error. The scan browser is emptied in every case.
    const int r = Low().ScanWebPage(snapshot_.constData());
    WebBrowser1_->setUrl(QUrl(QStringLiteral("about:blank")));
    if (r == 1) {
        ShowWarning(this, tr("No found flash on the web."));
        close();
        return;
    }
    if (r != 0) {
        ShowError(this, tr("Error occurs, please contact us."));
        close();
        return;
    }
    ShowFoundMovies();
}

void TfrmDownload::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (FWebBrowser1Stop) return;
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // A page that moves on (a redirect by script) is waited for again.
            settle_.stop();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            CheckPageLoaded();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // The first failure wins: the flag stops later events, and rejecting the dialog makes
            // exec in BeginNavigate return without Accepted.
            FWebBrowser1Stop = true;
            navigateError_ = true;
            WebBrowser1_->stop();
            if (loading_) {
                loading_->hide();
                loading_->reject();
            }
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            break;
    }
}

void TfrmDownload::CheckPageLoaded() {
    // The page's scripts get their time before the snapshot: movies written into the page
    // after the load are found too.
    settle_.start(settleMs_);
}

// The QPointer guards against the window being destroyed before the asynchronous script result
// arrives. The result only counts if no other outcome has ended the scan first.
void TfrmDownload::TakeSnapshot() {
    if (FWebBrowser1Stop) return;
    QPointer<TfrmDownload> self(this);
    WebBrowser1_->page()->runJavaScript(QString::fromUtf8(kSnapshotScript),
                                        QWebEngineScript::ApplicationWorld,
                                        [self](const QVariant& result) {
                                            if (!self || self->FWebBrowser1Stop) return;
                                            self->FWebBrowser1Stop = true;
                                            const QJsonDocument page =
                                                QJsonDocument::fromVariant(result);
                                            if (!page.isObject()) {
                                                // The engine refuses it and says why.
                                                self->snapshot_ = QByteArrayLiteral("null");
                                                if (self->loading_) self->loading_->accept();
                                                return;
                                            }
                                            self->CompleteSnapshot(page.object());
                                        });
}

namespace {

// At most this many frames of other origins are fetched for one page.
constexpr int kFetchedFramesLimit = 16;

// The scheme is matched case-insensitively. about:, data: and other schemes are never fetched.
bool IsWebAddress(const QString& url) {
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The addresses of the frames whose documents the page's view could not read (other origins),
// in the order they stand, at most kFetchedFramesLimit.
void CollectUnreadFrames(const QJsonObject& node, QStringList& urls, int depth) {
    // A frame with empty html is one the page's view could not read. Only http and https addresses
    // among these are collected, in document order and up to the limit. Read frames are searched
    // down to depth 40, the snapshot script's own limit.
    const QJsonArray frames = node.value(QLatin1String("frames")).toArray();
    for (const QJsonValue& value : frames) {
        const QJsonObject frame = value.toObject();
        const QString url = frame.value(QLatin1String("url")).toString();
        if (frame.value(QLatin1String("html")).toString().isEmpty()) {
            if (IsWebAddress(url) && urls.size() < kFetchedFramesLimit) urls << url;
        } else if (depth < 40) {
            CollectUnreadFrames(frame, urls, depth + 1);
        }
    }
}

// Puts each fetched document (its snapshot: address after redirects, text, frames) in the place
// of the unread frame it was fetched for.
void GraftFetchedFrames(QJsonObject& node, const QHash<QString, QJsonObject>& fetched,
                        int depth) {
    // QJsonObject and QJsonArray are values, so each changed frame is written back into the array
    // and the array back into the node. Without that, the graft would be lost. Every unread frame
    // with the same address gets the same fetched document.
    QJsonArray frames = node.value(QLatin1String("frames")).toArray();
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QJsonObject frame = frames[i].toObject();
        const QString url = frame.value(QLatin1String("url")).toString();
        if (frame.value(QLatin1String("html")).toString().isEmpty()) {
            const auto it = fetched.find(url);
            if (it != fetched.end()) frame = it.value();
        } else if (depth < 40) {
            GraftFetchedFrames(frame, fetched, depth + 1);
        }
        frames[i] = frame;
    }
    node.insert(QLatin1String("frames"), frames);
}

}  // namespace

// A frame of another origin cannot be read from the page's view. Its document is fetched as its
// server sends it (no scripts run there) with its own frames one level deep, on a thread of its
// own while the wait window stays responsive; a frame that cannot be fetched keeps its empty place.
void TfrmDownload::CompleteSnapshot(QJsonObject page) {
    // Serialises at once when no frame needs fetching, or when a fetch thread has already been
    // started for this window.
    QStringList urls;
    CollectUnreadFrames(page, urls, 0);
    if (urls.isEmpty() || frameFetch_.joinable()) {
        snapshot_ = QJsonDocument(page).toJson(QJsonDocument::Compact);
        if (loading_) loading_->accept();
        return;
    }
    statusLabel_->setText(tr("Loading frames ..."));
    QPointer<TfrmDownload> self(this);
    // page and urls are copied into the thread, and mutable lets GraftFetchedFrames change that
    // copy. An address already fetched successfully is skipped; a null text means the fetch failed
    // and its frame keeps its empty place.
    frameFetch_ = std::thread([self, page, urls]() mutable {
        QHash<QString, QJsonObject> fetched;
        for (const QString& url : urls) {
            if (fetched.contains(url)) continue;
            int32_t result = 0;
            char error[512] = {};
            const char* text = Low().FetchWebPage(url.toUtf8().constData(), 1, &result, error,
                                                  static_cast<int32_t>(sizeof(error)));
            if (!text) continue;
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
            if (document.isObject()) fetched.insert(url, document.object());
        }
        GraftFetchedFrames(page, fetched, 0);
        QByteArray snapshot = QJsonDocument(page).toJson(QJsonDocument::Compact);
        // With qApp as the context, the functor runs on the main thread, where the QPointer is
        // checked before the window is touched.
        QMetaObject::invokeMethod(qApp, [self, snapshot = std::move(snapshot)] {
            if (!self) return;
            self->snapshot_ = snapshot;
            if (self->loading_) self->loading_->accept();
        });
    });
}

// Builds the snapshot for an address the browser would download instead of showing. The page is a
// single node whose html embeds the fully encoded, HTML-escaped address, so the engine scans it
// like a page that holds the movie.
QByteArray TfrmDownload::FileSnapshot(const QUrl& url) {
    const QString address = url.toString(QUrl::FullyEncoded);
    QJsonObject page;
    page.insert(QStringLiteral("url"), address);
    page.insert(QStringLiteral("html"),
                QStringLiteral("<html><body><embed src=\"%1\"></body></html>")
                    .arg(address.toHtmlEscaped()));
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

// With one movie there is no list page: FHomeUrl is empty, the combo holds only that address and
// is disabled, and the entry page is shown with its buttons enabled. Otherwise the engine writes a
// list page, the combo holds "All" at index 0 followed by each address at index i+1, and download
// stays disabled on "All". A count of 0 takes the second branch and lists only "All".
void TfrmDownload::ShowFoundMovies() {
    WebBrowser1_->hide();
    WebBrowser2_->show();
    const int n = Low().GetFoundCount();
    FChanging = true;
    cmbURLList_->clear();
    if (n == 1) {
        FHomeUrl.clear();
        cmbURLList_->addItem(FoundUrl(0));
        cmbURLList_->setCurrentIndex(0);
        cmbURLList_->setEnabled(false);
        ShowEntry(1);
        EnableButtons(1);
    } else {
        FHomeUrl = QUrl::fromLocalFile(QString::fromStdU16String(Low().WriteDownloadList()))
                       .toString(QUrl::FullyEncoded);
        cmbURLList_->addItem(tr("All"));
        for (int i = 0; i < n; ++i) cmbURLList_->addItem(FoundUrl(i));
        cmbURLList_->setCurrentIndex(0);
        cmbURLList_->setEnabled(true);
        ShowEntry(0);
        EnableButtons(0);
    }
    FChanging = false;
    Panel1_->show();
}

// Combo index k of 1 or more maps to engine index k-1: index 3 shows found movie 2, and the
// single-movie call with 1 shows movie 0.
void TfrmDownload::ShowEntry(int index) {
    if (index == 0) {
        WebBrowser2_->load(QUrl(FHomeUrl));
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    Low().GetFoundSize(index - 1, &width, &height);
    const QString url = FoundUrl(index - 1);
    // The movie's entry page has the movie's address as its title (history steps that come back
    // to it select the movie again by it) and as its base address (the browser shows it).
    WebBrowser2_->setHtml(MoviePage(url, width, height), QUrl(url));
}

// An address not in the combo selects "All". FChanging keeps cmbURLListChange from reloading the
// page that is already shown.
void TfrmDownload::SelectAddress(const QUrl& url) {
    const int index = std::max(IndexOf(url), 0);
    FChanging = true;
    cmbURLList_->setCurrentIndex(index);
    FChanging = false;
    EnableButtons(index);
}

// The comparison uses parsed QUrls, not raw strings. It is a linear search, and -1 means the
// address is not listed.
int TfrmDownload::IndexOf(const QUrl& url) const {
    for (int i = 0; i < cmbURLList_->count(); ++i) {
        if (QUrl(cmbURLList_->itemText(i)) == url) return i;
    }
    return -1;
}

// Download and Save As are offered for a specific movie, or always when there is no list (a single
// movie).
void TfrmDownload::EnableButtons(int index) {
    btnDownload_->setEnabled(index != 0 || FHomeUrl.isEmpty());
    btnSaveAs_->setEnabled(btnDownload_->isEnabled());
}

void TfrmDownload::cmbURLListChange(int index) {
    // Ignores changes made by the code, the -1 that clear() reports, and the single-movie case,
    // which has no list to switch.
    if (FChanging || index < 0 || FHomeUrl.isEmpty()) return;
    ShowEntry(index);
    EnableButtons(index);
}

// The current combo text is the address to fetch. The engine reports to the loading dialog through
// its handle, and exec waits for the result; Accepted means the file was written. The UTF-16
// copies stay alive for the whole call.
bool TfrmDownload::DownloadTo(const QString& path) {
    const std::u16string url = cmbURLList_->currentText().toStdU16String();
    const std::u16string file = path.toStdU16String();
    TfrmLoading loading(nullptr);
    loading.SetDownloading();
    Low().DownloadFile(loading.handle(), url.c_str(), file.c_str());
    return loading.exec() == QDialog::Accepted;
}

// Downloads into the engine's temporary path. The window closes only when the main window reports
// that it has loaded the file.
void TfrmDownload::btnDownloadClick() {
    const QString file = QString::fromStdU16String(Low().GetDownloadTempPath());
    if (!DownloadTo(file)) return;
    TfrmMain* main = MainWindow();
    if (main && main->LoadFlashFile(file)) close();
}

// The save dialog proposes the file name from the movie's address and adds .swf when the user
// types none.
void TfrmDownload::btnSaveAsClick() {
    QFileDialog SaveDialog1(this, tr("Save as"));
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setFileMode(QFileDialog::AnyFile);
    SaveDialog1.setDefaultSuffix(QStringLiteral("swf"));
    SaveDialog1.setNameFilter(tr("Shockwave Flash File (*.swf)"));
    const QString name = QUrl(cmbURLList_->currentText()).fileName();
    if (!name.isEmpty()) SaveDialog1.selectFile(name);
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) return;
    DownloadTo(SaveDialog1.selectedFiles().first());
}

// Text containing ".htm", such as a page address being loaded or hovered, starts the animated
// "Loading" dots instead of being shown. If the dots are already running they continue. Any other
// text, such as "Done", stops them and is shown as it is.
void TfrmDownload::SetWebBrowser2Status(const QString& text) {
    if (text.contains(QLatin1String(".htm"))) {
        if (!Timer2_.isActive()) {
            FTimer2Count = 0;
            statusLabel_->setText(tr("Loading") + QStringLiteral(" ."));
            Timer2_.start();
        }
        return;
    }
    Timer2_.stop();
    statusLabel_->setText(text);
}

}  // namespace app
