/*
 * Builds and runs the main window. The constructor lays out the menus, the fixed-width control
 * panel, the preview host with a start page over it, and the playback bar. Opening a movie goes
 * through LoadFlashFile: it reads the movie's info, runs a modal processing dialog, and then
 * enables the playback and clip controls. The preview player reports back through notify_, whose
 * callback OnMessage turns frame, time, finish and trim messages into track bar, status and panel
 * updates. The file-scope pointers g_Main, g_Task and g_Settings are the state shared through the
 * accessor functions, and many handlers return at once while g_Task is null.
 */
#include "app/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>

#include "app/About.h"
#include "app/Defines.h"
#include "app/Download.h"
#include "app/Edit.h"
#include "app/FlashInfo.h"
#include "app/Functions.h"
#include "app/Home.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Options.h"
#include "app/Poster.h"
#include "app/PreviewHost.h"
#include "app/Processing.h"
#include "app/StartPage.h"
#include "app/Task.h"
#include "app/Url.h"
#include "app/Watermark.h"
#include "app/controls/GraphicsButton.h"
#include "app/controls/MediaPlayTrackBar.h"
#include "mervane/Version.h"

namespace app {
namespace {

// Set by the constructor. The destructor clears it only if it still points at that window.
TfrmMain* g_Main = nullptr;
// Null until SetCurrentTask stores a record. LoadFlashFile dereferences it once the processing
// dialog reports started().
TaskInfo* g_Task = nullptr;
// Every reader in this file checks it for null before touching the settings record.
Settings* g_Settings = nullptr;

}  // namespace

// Plain accessors over the file-scope pointers. None of them deletes or otherwise owns what it
// stores.
TfrmMain* MainWindow() { return g_Main; }
TaskInfo* CurrentTask() { return g_Task; }
void SetCurrentTask(TaskInfo* task) { g_Task = task; }
Settings* CurrentSettings() { return g_Settings; }
void SetCurrentSettings(Settings* settings) { g_Settings = settings; }

// Both boxes are modal, use ProductTitle() as caption, and return only when dismissed.
void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, ProductTitle(), text);
}

void ShowWarning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, ProductTitle(), text);
}

// notify_ forwards each message it receives, with its three raw arguments, to OnMessage. Its
// handle is what showEvent gives the engine.
TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent),
      notify_([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); }) {
    // Set before any child is built, so MainWindow() already returns this window while the panels
    // below are constructed.
    g_Main = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProductTitle());
    // Same size as the client area requested by the resize at the end of the constructor.
    setMinimumSize(1008, 572);

    // Menus.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Opening a file always switches back to the General panel first, as does downloading.
    QAction* miAddFile = file->addAction(tr("Open ..."), this, [this] {
        SetCurrentControl(0);
        LoadFileFromLocal();
    });
    miAddFile->setObjectName(QStringLiteral("miAddFile"));
    miAddFile->setShortcut(QKeySequence::Open);
    QAction* download = file->addAction(tr("Download ..."), this, [this] {
        SetCurrentControl(0);
        DonwloadFileFromWeb();
    });
    download->setObjectName(QStringLiteral("DownloadFlash1"));
    // Filled by ReloadHistory, which rebuilds it after each successful open.
    miHistory_ = file->addMenu(tr("Recent ..."));
    miHistory_->setObjectName(QStringLiteral("miHistory"));
    miHistory_->setToolTipsVisible(true);  // each entry shows its path
    file->addSeparator();
    FileInformation1_ = file->addAction(tr("File Information ..."), this,
                                        [this] { FileInformation1Click(); });
    FileInformation1_->setObjectName(QStringLiteral("FileInformation1"));
    // Stays disabled until LoadFlashFile succeeds.
    FileInformation1_->setEnabled(false);
    file->addSeparator();
    // Exit goes through close(), so closeEvent's stop step and application quit still run.
    QAction* exit = file->addAction(tr("Exit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("Exit1"));
    exit->setShortcut(QKeySequence::Quit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    // The three Edit actions behave as a radio group by hand. Index 0 is General, 1 is Edit, 2 is
    // Watermark, and SetCurrentControl sets their checks. All three stay disabled until a movie
    // loads.
    miHome_ = edit->addAction(tr("General"), this, [this] { SetCurrentControl(0); });
    miHome_->setObjectName(QStringLiteral("miHome"));
    miHome_->setCheckable(true);
    miHome_->setChecked(true);
    miHome_->setEnabled(false);
    miEdit_ = edit->addAction(tr("Edit ..."), this, [this] { SetCurrentControl(1); });
    miEdit_->setObjectName(QStringLiteral("miEdit"));
    miEdit_->setCheckable(true);
    miEdit_->setEnabled(false);
    miWater_ = edit->addAction(tr("Watermark ..."), this, [this] { SetCurrentControl(2); });
    miWater_->setObjectName(QStringLiteral("miWater"));
    miWater_->setCheckable(true);
    miWater_->setEnabled(false);
    QMenu* options = menuBar()->addMenu(tr("Options"));
    QAction* settings = options->addAction(tr("Settings..."), this, [this] { Settings1Click(); });
    settings->setObjectName(QStringLiteral("Settings1"));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* home = help->addAction(tr("Home Page"), this, [] {
        QDesktopServices::openUrl(QUrl(HomePageAddress()));
    });
    home->setObjectName(QStringLiteral("HomePage1"));
    help->addSeparator();
    QAction* about = help->addAction(tr("About ..."), this, [this] { About1Click(); });
    about->setObjectName(QStringLiteral("About1"));

    // Left panel and preview.
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Fixed at 420 pixels, so only the preview column stretches when the window grows.
    palControl_ = new QFrame(central);
    palControl_->setObjectName(QStringLiteral("palControl"));
    palControl_->setFixedWidth(420);
    palControl_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* controlLayout = new QVBoxLayout(palControl_);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(palControl_);

    palVideo_ = new QWidget(central);
    palVideo_->setObjectName(QStringLiteral("palVideo"));
    auto* videoLayout = new QVBoxLayout(palVideo_);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    videoLayout->setSpacing(0);
    palRender_ = new PreviewHost(palVideo_);
    videoLayout->addWidget(palRender_, 1);
    // The start page is a child of palRender_ but is not in any layout. It lies over the preview
    // and is sized by hand. The four words are the commands it may emit, which OnStartPageCommand
    // handles.
    WebBrowser1_ = new StartPage(
        {QStringLiteral("add_file"), QStringLiteral("download_file"), QStringLiteral("folder"),
         QStringLiteral("chang_folder")},
        palRender_);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    connect(WebBrowser1_, &StartPage::command, this, &TfrmMain::OnStartPageCommand);
    // Keeps the start page covering the whole preview. The player is asked to resize only when a
    // movie is open.
    connect(palRender_, &PreviewHost::resized, this, [this] {
        WebBrowser1_->setGeometry(palRender_->rect());
        if (g_Task) Low().ResizePreview();
    });

    palPlayer_ = new QWidget(palVideo_);
    palPlayer_->setObjectName(QStringLiteral("palPlayer"));
    palPlayer_->setFixedHeight(90);
    // The player bar's children have absolute positions, recomputed by LayoutPlayerPanel on every
    // resize of this panel.
    palPlayer_->installEventFilter(this);
    videoLayout->addWidget(palPlayer_);
    row->addWidget(palVideo_, 1);
    setCentralWidget(central);

    btnPlay_ = new TGraphicsButton(palPlayer_);
    btnPlay_->setObjectName(QStringLiteral("btnPlay"));
    btnPlay_->setToolTip(tr("Play / Pause"));
    // Enabled only for movies of 30 or more frames, in LoadFlashFile.
    TrackBar1_ = new TMediaPlayTrackBar(palPlayer_);
    TrackBar1_->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1_->setEnabled(false);
    btnClipStart_ = new TGraphicsButton(palPlayer_);
    btnClipStart_->setObjectName(QStringLiteral("btnClipStart"));
    btnClipStart_->setToolTip(tr("Cut the front"));
    btnClipStop_ = new TGraphicsButton(palPlayer_);
    btnClipStop_->setObjectName(QStringLiteral("btnClipStop"));
    btnClipStop_->setToolTip(tr("Cut the behind"));
    btnClipReset_ = new TGraphicsButton(palPlayer_);
    btnClipReset_->setObjectName(QStringLiteral("btnClipReset"));
    btnClipReset_->setToolTip(tr("Reset Clip"));
    lblFrameStart_ = new QLabel(palPlayer_);
    lblFrameStart_->setObjectName(QStringLiteral("lblFrameStart"));
    lblFrameStop_ = new QLabel(palPlayer_);
    lblFrameStop_->setObjectName(QStringLiteral("lblFrameStop"));
    lblFrameStop_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalFrame_ = new QLabel(palPlayer_);
    lblTotalFrame_->setObjectName(QStringLiteral("lblTotalFrame"));
    lblTotalFrame_->setToolTip(tr("Clip Duration."));
    btnPoster_ = new TGraphicsButton(palPlayer_);
    btnPoster_->setObjectName(QStringLiteral("btnPoster"));
    btnPoster_->setToolTip(tr("Grab current image"));
    btnPoster_->setEnabled(false);
    connect(btnPoster_, &QPushButton::clicked, this, [this] { btnPosterClick(); });
    // Everything on the bar starts disabled. LoadFlashFile enables play and poster; the clip
    // buttons follow UpdateClipRange and frame reports.
    for (TGraphicsButton* b : {btnPlay_, btnClipStart_, btnClipStop_, btnClipReset_}) {
        b->setEnabled(false);
    }
    connect(btnPlay_, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnClipStart_, &QPushButton::clicked, this, [this] { btnClipStartClick(); });
    connect(btnClipStop_, &QPushButton::clicked, this, [this] { btnClipStopClick(); });
    connect(btnClipReset_, &QPushButton::clicked, this, [this] { btnClipResetClick(); });
    connect(TrackBar1_, &TMediaPlayTrackBar::OnChange, this, [this] { TrackBar1Change(); });
    connect(TrackBar1_, &TMediaPlayTrackBar::OnMouseDragBegin, this,
            [this] { TrackBar1MouseDragBegin(); });
    connect(TrackBar1_, &TMediaPlayTrackBar::OnMouseDragEnd, this,
            [this] { TrackBar1MouseDragEnd(); });

    // status_ has seven slots, which SetStatus and StatusText index. MakePlayerStatusBar is handed
    // the array.
    MakePlayerStatusBar(this, status_);

    // FormCreate.
    lblFrameStart_->clear();
    lblFrameStop_->clear();
    lblTotalFrame_->clear();
    // No task exists yet, so this first build lists every stored history entry.
    ReloadHistory();
    home_ = new TfrmHome(palControl_);
    controlLayout->addWidget(home_);
    edit_ = new TfrmEdit(home_, palControl_);
    edit_->hide();
    controlLayout->addWidget(edit_);
    watermark_ = new TfrmWatermark(palControl_);
    // Connected after watermark_ exists, so OnVideoSizeChanged always has a watermark panel to
    // forward to.
    connect(edit_, &TfrmEdit::VideoSizeChanged, this, [this] { OnVideoSizeChanged(); });
    watermark_->hide();
    controlLayout->addWidget(watermark_);
    btnPlay_->SetImage(SharedImage("Play.png"));
    btnClipStart_->SetImage(SharedImage("Clip.png"));
    btnClipStop_->SetImage(SharedImage("Clip.png"));
    btnClipReset_->SetImage(SharedImage("Reset.png"));
    btnPoster_->SetImage(SharedImage("Capture.png"));
    // FCurrentControl starts at -1, so this call passes the early return in SetCurrentControl. It
    // sets panel visibility and menu checks for the first time.
    SetCurrentControl(0);

    // Client 1008 x 572 (menu and status bar come on top), centred on the desktop.
    resize(1008, 572 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    // Centres the window in the screen's available area by aligning the two rect centres. With no
    // primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

TfrmMain::~TfrmMain() {
    // A second window built later would have replaced g_Main, and that window must keep it.
    if (g_Main == this) g_Main = nullptr;
}

QString TfrmMain::StatusText(int panel) const {
    // Panels outside 0..6 give an empty string instead of indexing past status_.
    return panel >= 0 && panel < 7 ? status_[panel]->text() : QString();
}

// Callers here use panel 0 for the play state, 2 for the current frame, 4 for the last frame and 6
// for the play time.
void TfrmMain::SetStatus(int panel, const QString& text) { status_[panel]->setText(text); }

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The handle goes to the engine on every show, including after the download or recording
    // window hid this one. The update check and start page load run only on the first show.
    Low().SetMainWindow(notify_.handle());
    if (!FFirstShow) {
        FFirstShow = true;
        // A zero m_bNoUpdateCheck means checking is allowed. An answer comes back as
        // WM_UPDATE_AVAILABLE.
        if (g_Settings && g_Settings->m_bNoUpdateCheck == 0) Low().UpdateCheck(notify_.handle());
        ShowOutputFolder();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The preview player ends with the window; its last reports find no window.
    if (g_Task) {
        // With a movie open, a modal processing dialog in stop mode runs before the window closes.
        TfrmProcessing stop(this, TfrmProcessing::kStopRecording);
        stop.exec();
    }
    QMainWindow::closeEvent(event);
    // Ends the event loop even if other top-level windows such as the download or recording window
    // are still open.
    QCoreApplication::quit();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Resize events of other watched objects pass straight through. The event is always handed on
    // to the base class.
    if (watched == palPlayer_ && event->type() == QEvent::Resize) LayoutPlayerPanel();
    return QMainWindow::eventFilter(watched, event);
}

// Places the player bar's children absolutely within its 90-pixel height. For a width of 600, the
// track bar spans 64..592, the stop button sits at 560, its label at 442, reset at (600-32)/2 =
// 284, and the clip length at 284+32+8 = 324.
void TfrmMain::LayoutPlayerPanel() {
    const int w = palPlayer_->width();
    btnPlay_->setGeometry(8, 21, 48, 48);
    TrackBar1_->setGeometry(64, 2, w - 72, 42);
    btnClipStart_->setGeometry(72, 46, 32, 28);
    lblFrameStart_->setGeometry(64, 74, 150, 16);
    btnClipStop_->setGeometry(w - 40, 46, 32, 28);
    lblFrameStop_->setGeometry(w - 158, 74, 150, 16);
    // The reset button sits in the middle, the clip length 8 pixels right of it.
    const int resetLeft = (w - 32) / 2;
    btnClipReset_->setGeometry(resetLeft, 46, 32, 28);
    btnPoster_->setGeometry(112, 46, 32, 28);
    lblTotalFrame_->setGeometry(resetLeft + 32 + 8, 52, 160, 16);
}

// Every message yields 0. Unknown messages are ignored.
intptr_t TfrmMain::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case mervane::WM_PLAYER_FRAME:
            OnPlayerFrame(wParam);
            break;
        case mervane::WM_PLAYER_TIME:
            // wParam is taken as a time value and shown as minutes and seconds in panel 6.
            SetStatus(6, FormatMinSec(static_cast<int64_t>(wParam)));
            break;
        // End of movie: the window returns to the stopped look and tells the player to pause.
        case mervane::WM_PLAYER_FINISHED:
            FPlaying = false;
            SetStatus(0, tr("Stop"));
            btnPlay_->SetImage(SharedImage("Play.png"));
            Low().Pause();
            break;
        case mervane::WM_PLAYER_TRIM_MOVED:
            edit_->OnTrimChanged();
            break;
        case mervane::WM_PLAYER_WATERMARK_MOVED:
            watermark_->OnWatermakPosChanged();
            break;
        case WM_MAIN_SHOW:
            show();
            break;
        case WM_PREVIEW_RESTART:
            // Run after this message's turn: the restart shows a modal window.
            QMetaObject::invokeMethod(this, [this] { OnPreviewRestart(); }, Qt::QueuedConnection);
            break;
        case WM_UPDATE_AVAILABLE:
            // Queued for the same reason as the restart, because the update question is a modal
            // box. wParam and lParam are captured by value.
            QMetaObject::invokeMethod(
                this, [this, wParam, lParam] { OnUpdateAvailable(wParam, lParam); },
                Qt::QueuedConnection);
            break;
        default:
            break;
    }
    return 0;
}

void TfrmMain::OnPlayerFrame(uintptr_t frame) {
    // Only the newest report counts.
    frame = notify_.RemoveQueued(mervane::WM_PLAYER_FRAME, frame);
    TrackBar1_->SetPosition(static_cast<int>(frame));
    // Only ever enables here. Clip start needs a frame before the last; clip stop needs a frame
    // past 1.
    if (TrackBar1_->Position() < TrackBar1_->Max()) btnClipStart_->setEnabled(true);
    if (TrackBar1_->Position() > 1) btnClipStop_->setEnabled(true);
    SetStatus(2, QString::number(frame));
}

void TfrmMain::OnUpdateAvailable(uintptr_t wParam, intptr_t lParam) {
    const uint64_t newest = (uint64_t{static_cast<uint32_t>(wParam)} << 32) |
                            static_cast<uint32_t>(lParam);
    const uint64_t own = (uint64_t{REELWRIGHT_VERSION_MAJOR} << 48) |
                         (uint64_t{REELWRIGHT_VERSION_MINOR} << 32) |
                         (uint64_t{REELWRIGHT_VERSION_PATCH} << 16) | REELWRIGHT_VERSION_BUILD;
    if (newest <= own) return;
    if (QMessageBox::question(this, ProductTitle(),
                              tr("New version detected, do you want to update?")) ==
        QMessageBox::Yes) {
        QDesktopServices::openUrl(QUrl(HomePageAddress()));
    }
}

bool TfrmMain::LoadFlashFile(const QString& fileName) {
    const std::u16string path = fileName.toStdU16String();
    // The length check leaves room for the terminator. If m_FlashFile holds N units, a path of N-1
    // units passes and one of N is refused before ReadSwfInfo runs.
    swfinfo info{};
    if (path.size() >= std::size(TaskInfo{}.m_FlashFile) ||
        Low().ReadSwfInfo(path.c_str(), &info) != 0) {
        ShowError(this, tr("Failed to open the file."));
        return false;
    }
    if (g_Task) {
        // The preview stops before another movie opens: paused state on screen.
        FPlaying = false;
        btnPlay_->SetImage(SharedImage("Play.png"));
    }
    // The dialog mode depends only on whether a task already exists.
    TfrmProcessing processing(this, g_Task ? TfrmProcessing::kOpenAnother
                                             : TfrmProcessing::kOpenFirst);
    processing.FFileName = fileName;
    processing.FInfo = info;
    processing.exec();
    // On failure palRender_ is cleared and an error is shown.
    if (!processing.started()) {
        // The player could not play it (the reason is in the log); nothing is left open.
        palRender_->Clear();
        ShowError(this, tr("Failed to open the file."));
        return false;
    }
    info_ = info;
    TaskInfo* task = g_Task;
    // Movies of 30 or more frames get seeking and clip buttons. Shorter ones hide the clip buttons
    // and leave the track bar disabled.
    const bool longMovie = task->m_TotalFrames > 29;
    TrackBar1_->setEnabled(longMovie);
    for (TGraphicsButton* b : {btnClipStart_, btnClipStop_, btnClipReset_}) b->setVisible(longMovie);
    btnPlay_->setEnabled(true);
    btnPoster_->setEnabled(true);
    // The track bar's maximum is the last frame index. A 120-frame movie runs 0..119, and panel 4
    // shows 119.
    TrackBar1_->SetMax(task->m_TotalFrames - 1);
    TrackBar1_->SetPosition(0);
    SetStatus(2, QStringLiteral("0"));
    SetStatus(4, QString::number(task->m_TotalFrames - 1));
    // Applies whatever clip the task record already holds to the labels and the track bar
    // selection.
    UpdateClipRange();
    miHome_->setEnabled(true);
    miEdit_->setEnabled(true);
    miWater_->setEnabled(true);
    WebBrowser1_->hide();
    home_->OnTaskInfoChang();
    // Rebuilt so the now-open file drops out of the recent list.
    ReloadHistory();
    FileInformation1_->setEnabled(true);
    // The first frame is the default poster.
    Low().GrabFrame();
    MakeGrabThePoster();
    // FPlaying is forced false so btnPlayClick takes its start branch and playback begins at once.
    FPlaying = false;
    btnPlayClick();
    return true;
}

void TfrmMain::LoadFileFromLocal() {
    // Several files may be selected, but only the first is opened.
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Add Video Files"), QString(),
        tr("Shockwave Flash Object (*.swf);;All Files (*)"));
    if (!files.isEmpty()) LoadFlashFile(files.first());
}

void TfrmMain::DonwloadFileFromWeb() {
    SetCurrentControl(0);
    QString address;
    {
        // The URL dialog lives only in this block, so it is destroyed before the download window
        // appears. A rejected dialog leaves everything as it was.
        TfrmUrl dialog(nullptr);
        if (dialog.exec() != QDialog::Accepted) return;
        address = dialog.address();
    }
    // The download window brings this window back (WM_MAIN_SHOW) when it goes; it may close
    // itself inside BeginNavigate.
    auto* download = new TfrmDownload();
    hide();
    download->show();
    download->BeginNavigate(address);
}

void TfrmMain::ReloadHistory() {
    miHistory_->clear();
    // The open file is matched case-insensitively and left out of the menu.
    const QString current = g_Task ? FromField(g_Task->m_FlashFile) : QString();
    int shown = 0;
    // Reads at most 10 entries and stops at the first null or empty one. Menu numbers count only
    // shown items, while each action keeps the stored index. If entry 0 is the open file, "&1"
    // opens entry 1.
    for (int i = 0; i < 10; ++i) {
        HistoryEntry* entry = Low().GetHistoryEntry(i);
        if (!entry || entry->m_FlashFile[0] == 0) break;
        const QString path = FromField(entry->m_FlashFile);
        if (g_Task && path.compare(current, Qt::CaseInsensitive) == 0) continue;
        ++shown;
        QAction* item = miHistory_->addAction(
            QStringLiteral("&%1 %2").arg(shown).arg(FromField(entry->m_Title)));
        item->setToolTip(path);
        item->setStatusTip(path);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    }
    // An empty history still shows one disabled "None" item, so the submenu is never blank.
    if (shown == 0) {
        QAction* none = miHistory_->addAction(tr("None"));
        none->setEnabled(false);
    }
}

void TfrmMain::OpenRecent(int index) {
    HistoryEntry* entry = Low().GetHistoryEntry(index);
    // The entry is read again at click time. A missing entry makes the click do nothing.
    if (!entry) return;
    const QString path = FromField(entry->m_FlashFile);
    const QString title = FromField(entry->m_Title);
    SetCurrentControl(0);
    // The stored title is applied only when the load succeeded.
    if (LoadFlashFile(path)) home_->SetTitle(title);
}

void TfrmMain::SetCurrentControl(int currentControl) {
    // Choosing the panel already shown does nothing.
    if (currentControl == FCurrentControl) return;
    FCurrentControl = currentControl;
    // The new panel shows before the old one hides.
    if (currentControl == 1) edit_->setVisible(true);
    if (currentControl == 2) watermark_->setVisible(true);
    home_->setVisible(currentControl == 0);
    edit_->setVisible(currentControl == 1);
    // The player bar stays visible whichever panel is chosen.
    palPlayer_->setVisible(true);
    watermark_->setVisible(currentControl == 2);
    miHome_->setChecked(currentControl == 0);
    miEdit_->setChecked(currentControl == 1);
    miWater_->setChecked(currentControl == 2);
}

void TfrmMain::OnVideoSizeChanged() {
    if (watermark_) watermark_->OnVideoSizeChanged();
}

void TfrmMain::ShowOutputFolder() {
    const QString folder = g_Settings ? FromField(g_Settings->m_OutputFolder) : QString();
    QUrl address(StartPageAddress());
    // The output folder is sent to the start page as a UTF-8 percent-encoded "folder=" query.
    // Without settings, the query is just "folder=".
    address.setQuery(QStringLiteral("folder=") + PercentEncodeUtf8(folder), QUrl::StrictMode);
    WebBrowser1_->setGeometry(palRender_->rect());
    WebBrowser1_->Navigate(address);
}

void TfrmMain::OnStartPageCommand(const QString& word) {
    // These words match the four passed to the StartPage constructor. Any other word is ignored.
    if (word == QLatin1String("add_file")) {
        LoadFileFromLocal();
    } else if (word == QLatin1String("download_file")) {
        DonwloadFileFromWeb();
    } else if (word == QLatin1String("folder")) {
        if (g_Settings) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(FromField(g_Settings->m_OutputFolder)));
        }
    } else if (word == QLatin1String("chang_folder")) {
        Settings1Click();
    }
}

void TfrmMain::Settings1Click() {
    if (!g_Settings) return;
    {
        // The dialog writes the Settings record as the user goes; however it is closed, what
        // it shows is what is kept.
        TfrmOptions options(this);
        options.exec();
    }
    Low().SaveSettings();
    // The start page is reloaded so a changed output folder shows.
    ShowOutputFolder();
}

void TfrmMain::Start() {
    // Pauses the preview before hiding. The recording window is shown maximized before its
    // InitForm runs.
    if (FPlaying) btnPlayClick();
    hide();
    auto* task = new TfrmTask();
    task->showMaximized();
    task->InitForm();
}

void TfrmMain::btnPlayClick() {
    if (!g_Task) return;
    if (FPlaying) {
        FPlaying = false;
        Low().Pause();
        btnPlay_->SetImage(SharedImage("Play.png"));
        SetStatus(0, tr("Pause"));
        return;
    }
    const int position = TrackBar1_->Position();
    // If the position lies outside the clip, playback starts from SelStart. With a selection of
    // 10..50 and position 60, it seeks to 10 first. A SelEnd of 0 means no end, so only the lower
    // bound is checked.
    if (position < TrackBar1_->SelStart() ||
        (TrackBar1_->SelEnd() != 0 && position >= TrackBar1_->SelEnd())) {
        Low().Seek(TrackBar1_->SelStart());
    }
    FPlaying = true;
    Low().Play();
    btnPlay_->SetImage(SharedImage("Pause.png"));
    SetStatus(0, tr("Playing ..."));
}

void TfrmMain::TrackBar1Change() {
    // Drops queued frame reports, so ones sent before the user moved the bar cannot set it back.
    notify_.RemoveQueued(mervane::WM_PLAYER_FRAME, 0);
    if (TrackBar1_->Position() < TrackBar1_->Max()) btnClipStart_->setEnabled(true);
    if (TrackBar1_->Position() > 1) btnClipStop_->setEnabled(true);
    SetStatus(2, QString::number(TrackBar1_->Position()));
    Low().Seek(TrackBar1_->Position());
}

void TfrmMain::TrackBar1MouseDragBegin() {
    // Dragging leaves playback in the paused state. TrackBar1MouseDragEnd does not restart it.
    Low().BeginSeekDrag();
    if (FPlaying) {
        FPlaying = false;
        btnPlay_->SetImage(SharedImage("Play.png"));
    }
    SetStatus(0, tr("Seeking ..."));
}

void TfrmMain::TrackBar1MouseDragEnd() {
    Low().EndSeekDrag();
    SetStatus(0, tr("Pause"));
}

void TfrmMain::btnClipStartClick() {
    TaskInfo* task = g_Task;
    const int position = TrackBar1_->Position();
    // The clip cannot start on the last frame. If the new start reaches or passes the end, the end
    // is cleared to 0, which means an open end.
    if (!task || position >= TrackBar1_->Max()) return;
    SetTaskWord(task->m_ClipStart, position);
    if (position >= task->m_ClipEnd) SetTaskWord(task->m_ClipEnd, 0);
    UpdateClipRange();
}

void TfrmMain::btnClipStopClick() {
    TaskInfo* task = g_Task;
    const int position = TrackBar1_->Position();
    // The clip cannot end at frame 0. If the start is at or after the new end, the start becomes
    // 1.
    if (!task || position == 0) return;
    SetTaskWord(task->m_ClipEnd, position);
    if (task->m_ClipStart >= position) SetTaskWord(task->m_ClipStart, 1);
    UpdateClipRange();
}

void TfrmMain::btnClipResetClick() {
    TaskInfo* task = g_Task;
    if (!task) return;
    SetTaskWord(task->m_ClipStart, 0);
    SetTaskWord(task->m_ClipEnd, 0);
    UpdateClipRange();
}

void TfrmMain::UpdateClipRange() {
    TaskInfo* task = g_Task;
    if (!task) return;
    const int32_t start = task->m_ClipStart;
    int32_t end = task->m_ClipEnd;
    // An end at or past the frame count counts as none, and that is written back. After that there
    // are three cases: an explicit end gives start..end; no end and no start gives no selection; a
    // start alone runs to the frame count. With 120 frames, start 30 and end 0, the selection is
    // 30..120 and the length is 90.
    if (end >= task->m_TotalFrames) {
        end = 0;
        SetTaskWord(task->m_ClipEnd, 0);
    }
    lblFrameStart_->setText(start != 0 ? tr("From Frame:%1").arg(start) : QString());
    lblFrameStop_->setText(end != 0 ? tr("End Frame:%1").arg(end) : QString());
    if (end != 0) {
        TrackBar1_->SetSelection(start, end);
        lblTotalFrame_->setText(tr("Total Frame:%1").arg(end - start));
    } else if (start <= 0) {
        TrackBar1_->SetSelection(0, 0);
        lblTotalFrame_->clear();
    } else {
        TrackBar1_->SetSelection(start, task->m_TotalFrames);
        lblTotalFrame_->setText(tr("Total Frame:%1").arg(task->m_TotalFrames - start));
    }
    btnClipStart_->setEnabled(TrackBar1_->Position() < TrackBar1_->Max());
    btnClipStop_->setEnabled(TrackBar1_->Position() > 0);
    // Reset is useful only when some clip bound is set.
    btnClipReset_->setEnabled(end != 0 || start > 0);
}

void TfrmMain::OnPreviewRestart() {
    // QueueService::PumpNow runs before the window is shown and the modal restart dialog starts.
    QueueService::PumpNow();
    show();
    TfrmProcessing restart(this, TfrmProcessing::kRestartPreview);
    restart.exec();
    // After the restart the bar, status and play button show a paused movie at frame 0.
    TrackBar1_->SetPosition(0);
    FPlaying = false;
    btnPlay_->SetImage(SharedImage("Play.png"));
    SetStatus(2, QStringLiteral("0"));
    SetStatus(0, tr("Ready"));
    // A new player starts without an editing mode: the visible panel's comes back.
    if (FCurrentControl == 1) Low().BeginTrimEdit();
    if (FCurrentControl == 2) Low().BeginWatermarkEdit();
}

void TfrmMain::FileInformation1Click() {
    if (!g_Task) return;
    // The modal dialog receives the current task record.
    TfrmFlashInfo info(this, *g_Task);
    info.exec();
}

void TfrmMain::btnPosterClick() {
    if (!g_Task) return;
    // The current frame is grabbed before the poster dialog opens.
    Low().GrabFrame();
    TfrmPoster poster(this);
    poster.exec();
}

void TfrmMain::About1Click() {
    TfrmAbout about(this);
    about.exec();
}

}  // namespace app
