/*
 * The recording window of a conversion run. It first shows the hint page in Panel2_, unless the
 * settings skip it. It then starts the engine's recorder inside Panel2_ and shows the player bar
 * (track bar, start/pause, full speed, mute, complete) above the status bar. Engine messages reach
 * OnMessage through target_: frames move the track bar, time readings unlock Complete, the end of
 * the movie closes the window, and wait requests open a waiting dialog. Closing stops the
 * recording and then, once the window is gone, AfterRecording picks the main window, the encoding
 * window or FinishRun.
 */
#include "app/Task.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <unistd.h>

#include "app/Defines.h"
#include "app/Encoding.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/PreviewHost.h"
#include "app/Processing.h"
#include "app/Publish.h"
#include "app/StartPage.h"
#include "app/Waiting.h"
#include "app/controls/GraphicsButton.h"
#include "app/controls/GraphicsCheckButton.h"
#include "app/controls/MediaPlayTrackBar.h"

namespace app {

// target_ hands every message posted to its handle to OnMessage. That handle goes to the recorder
// in LoadRecorder.
TfrmTask::TfrmTask()
    : target_([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); }) {
    setObjectName(QStringLiteral("frmTask"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Grab video ..."));
    // Its own button on the taskbar: a top-level window without owner.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel2_ = new PreviewHost(central);
    Panel2_->setObjectName(QStringLiteral("Panel2"));
    layout->addWidget(Panel2_, 1);
    // "start" is the only command word the hint page knows, so any other link arrives here as an
    // empty word.
    WebBrowser1_ = new StartPage({QStringLiteral("start")}, Panel2_);
    WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
    connect(Panel2_, &PreviewHost::resized, this, [this] {
        WebBrowser1_->setGeometry(Panel2_->rect());
        if (FLoad) Low().ResizePreview();
    });
    connect(WebBrowser1_, &StartPage::documentCompleted, this, [this] { FDocumentComplete = true; });
    // Once the recorder is loaded, further clicks on the hint page are ignored.
    connect(WebBrowser1_, &StartPage::command, this, [this](const QString& word) {
        if (FLoad) return;
        // Any link but "start" means the hint is not wanted again.
        if (word != QLatin1String("start")) {
            // Any non-zero value makes InitForm skip the hint page on later runs.
            if (Settings* settings = CurrentSettings()) settings->m_bSkipHint = -1;
        }
        LoadRecorder();
    });

    Panel1_ = new QWidget(central);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    // Hidden until LoadRecorder; the event filter lays out its buttons on every resize.
    Panel1_->setFixedHeight(106);
    Panel1_->installEventFilter(this);
    Panel1_->hide();
    layout->addWidget(Panel1_);
    setCentralWidget(central);

    TrackBar1_ = new TMediaPlayTrackBar(Panel1_);
    TrackBar1_->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1_->setEnabled(false);
    btnStart_ = new TGraphicsCheckButton(Panel1_);
    btnStart_->setObjectName(QStringLiteral("btnStart"));
    btnStart_->setToolTip(tr("Start/Stop Recording the Flash"));
    btnStart_->setFixedSize(54, 52);
    btnFullSpeed_ = new TGraphicsCheckButton(Panel1_);
    btnFullSpeed_->setObjectName(QStringLiteral("btnFullSpeed"));
    btnFullSpeed_->setToolTip(tr("Full Speed"));
    btnFullSpeed_->setFixedSize(36, 36);
    btnMute_ = new TGraphicsCheckButton(Panel1_);
    btnMute_->setObjectName(QStringLiteral("btnMute"));
    btnMute_->setToolTip(tr("Mute / Unmute"));
    btnMute_->setFixedSize(24, 24);
    btnFinish_ = new TGraphicsButton(Panel1_);
    btnFinish_->setObjectName(QStringLiteral("btnFinish"));
    btnFinish_->setToolTip(tr("Complete"));
    btnFinish_->setFixedSize(40, 40);
    btnFinish_->setEnabled(false);
    for (TGraphicsCheckButton* b : {btnStart_, btnFullSpeed_, btnMute_}) b->setEnabled(false);

    MakePlayerStatusBar(this, status_);

    // FormCreate: the main window's place, the clip as selection, pictures, counters.
    if (TfrmMain* main = MainWindow()) setGeometry(main->geometry());
    TaskInfo* task = CurrentTask();
    // Without a task the range is 0..0.
    const int total = task ? task->m_TotalFrames : 1;
    TrackBar1_->SetMax(total - 1);
    // Both ends zero means no clip, and an end of zero means up to the last frame. With 500
    // frames, start 100 and end 0, the selection is 100..499 and the thumb starts at 100.
    if (task && (task->m_ClipStart != 0 || task->m_ClipEnd != 0)) {
        TrackBar1_->SetSelection(task->m_ClipStart,
                                 task->m_ClipEnd != 0 ? task->m_ClipEnd : TrackBar1_->Max());
        TrackBar1_->SetPosition(task->m_ClipStart);
    }
    btnStart_->SetImages(SharedImage("Recording.png"), SharedImage("Record.png"));
    btnFullSpeed_->SetImages(SharedImage("Fast.png"), SharedImage("FullSpeed.png"));
    btnMute_->SetImages(SharedImage("SpeakerMute.png"), SharedImage("SpeakerUnmute.png"));
    btnFinish_->SetImage(SharedImage("Complete.png"));
    status_[2]->setText(QStringLiteral("0"));
    // Panel 4 shows the last frame number, panel 2 the current one.
    status_[4]->setText(QString::number(total - 1));

    connect(btnStart_, &QAbstractButton::clicked, this, [this] {
        FPlaying = btnStart_->Down();
        if (FPlaying) {
            Low().Play();
        } else {
            Low().Pause();
        }
        UpdateStateText();
    });
    connect(btnFullSpeed_, &QAbstractButton::clicked, this, [this] {
        const bool down = btnFullSpeed_->Down();
        // As with mute, -1 switches the option on and 0 switches it off.
        Low().SetFullSpeed(down ? -1 : 0);
        // The engine mutes by itself at full speed; the mute button shows it.
        if (down) btnMute_->SetDown(true);
        // Leaving full speed re-enables mute but leaves it down.
        btnMute_->setEnabled(!down);
    });
    connect(btnMute_, &QAbstractButton::clicked, this,
            [this] { Low().SetMute(btnMute_->Down() ? -1 : 0); });
    connect(btnFinish_, &QPushButton::clicked, this, &QWidget::close);
    connect(TrackBar1_, &TMediaPlayTrackBar::OnChange, this, [this] {
        // Frame messages still queued would move the thumb back to where playback was, so they are
        // dropped before seeking.
        target_.RemoveQueued(mervane::WM_PLAYER_FRAME, 0);
        status_[2]->setText(QString::number(TrackBar1_->Position()));
        Low().Seek(TrackBar1_->Position());
    });
    connect(TrackBar1_, &TMediaPlayTrackBar::OnMouseDragBegin, this, [this] {
        Low().BeginSeekDrag();
        // Only the flag changes here: the next click on the start button still reads the button's
        // own state.
        FPlaying = false;  // the start button keeps its look
        status_[0]->setText(tr("Seeking ..."));
    });
    connect(TrackBar1_, &TMediaPlayTrackBar::OnMouseDragEnd, this, [this] {
        Low().EndSeekDrag();
        status_[0]->setText(tr("Pause"));
    });
}

TfrmTask::~TfrmTask() = default;

namespace {

// After the recording window is gone: back to the main window, on to the encoding window, or
// straight to the end of the run.
void AfterRecording(bool loaded, bool encodable) {
    // Three cases: the hint page only (main window back), a kept recording (encoding or publish),
    // and a cancelled recording (main window back with its preview restarted).
    TfrmMain* main = MainWindow();
    if (!loaded) {
        if (main) {
            main->show();
            main->raise();
            main->activateWindow();
        }
    } else if (encodable) {
        if (Low().HasPendingEncodes()) {
            // The window is shown before StartEncoding so that its handle exists when handed to
            // the engine.
            auto* encoding = new TfrmEncoding();
            encoding->show();
            Low().StartEncoding(encoding->handle());
            encoding->InitForm();
        } else {
            // Nothing is left to encode, so the run goes straight to its result.
            FinishRun(nullptr);
        }
    } else if (main) {
        main->show();
        main->raise();
        main->activateWindow();
        Low().PostWindowMessage(main->notifyHandle(), WM_PREVIEW_RESTART, 0, 0);
    }
}

}  // namespace

QString TfrmTask::StatusText(int panel) const {
    // Any panel outside 0..6 gives an empty string.
    return panel >= 0 && panel < 7 ? status_[panel]->text() : QString();
}

void TfrmTask::InitForm() {
    // Lets the just-shown window paint before the hint page loads or the modal processing dialog
    // starts.
    QApplication::processEvents();
    Settings* settings = CurrentSettings();
    if (settings && settings->m_bSkipHint != 0) {
        LoadRecorder();
    } else {
        WebBrowser1_->setGeometry(Panel2_->rect());
        WebBrowser1_->Navigate(QUrl::fromLocalFile(ResourceFolder() + QStringLiteral("Hint.htm")));
    }
}

void TfrmTask::LoadRecorder() {
    // Runs once: both InitForm and the hint page's command can call it.
    if (FLoad) return;
    FLoad = true;
    WebBrowser1_->hide();
    Panel1_->show();
    LayoutPanel1();
    // Blocks in the dialog's own loop while the engine starts recording into Panel2_ and posts to
    // target_.
    TfrmProcessing processing(this, TfrmProcessing::kStartRecording);
    processing.SetRecordingWindows(Panel2_->handle(), target_.handle());
    processing.exec();
    TrackBar1_->setEnabled(true);
    for (TGraphicsCheckButton* b : {btnStart_, btnFullSpeed_, btnMute_}) b->setEnabled(true);
    UpdateStateText();
}

void TfrmTask::UpdateStateText() {
    status_[0]->setText(FPlaying ? tr("Recording ...") : tr("Pause"));
}

// With a width of 600: a = 600 - 36 - 24 - 16 = 524, so full speed sits at x 262, mute at 314 and
// finish at 544.
void TfrmTask::LayoutPanel1() {
    const int w = Panel1_->width();
    TrackBar1_->setGeometry(0, 0, w, 42);
    // Start on the left, full speed and mute in the middle, finish on the right.
    btnStart_->move(16, 48);
    const int a = w - btnFullSpeed_->width() - btnMute_->width() - 16;
    btnFullSpeed_->move(a / 2, 56);
    btnMute_->move(btnFullSpeed_->x() + btnFullSpeed_->width() + 16, 62);
    btnFinish_->move(w - btnFinish_->width() - 16, 54);
}

bool TfrmTask::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1_ && event->type() == QEvent::Resize) LayoutPanel1();
    return QMainWindow::eventFilter(watched, event);
}

intptr_t TfrmTask::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case mervane::WM_PLAYER_FRAME: {
            // The frame shown is the value RemoveQueued returns for this message's wParam, not
            // wParam itself.
            const uintptr_t frame = target_.RemoveQueued(mervane::WM_PLAYER_FRAME, wParam);
            TrackBar1_->SetPosition(static_cast<int>(frame));
            status_[2]->setText(QString::number(frame));
            break;
        }
        case mervane::WM_PLAYER_TIME:
            status_[6]->setText(FormatMinSec(static_cast<int64_t>(wParam)));
            // FEncode is set once, when the time passes 2. It unlocks Complete and decides in
            // closeEvent whether the recording is kept.
            if (!FEncode && wParam > 2) {
                FEncode = true;
                btnFinish_->setEnabled(true);
            }
            break;
        case mervane::WM_PLAYER_FINISHED:
            // The movie or the clip ended: as "Complete". Closed after this message's turn.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            break;
        case mervane::WM_WAIT_REQUEST:
            OnWaitRequest(wParam, lParam);
            break;
        default:
            break;
    }
    return 0;
}

void TfrmTask::OnWaitRequest(uintptr_t windowVariable, intptr_t event) {
    // The dialog's handle must be stored before the write below, which tells the engine waiting on
    // the descriptor in lParam that the handle is ready.
    auto* waiting = new TfrmWaiting(this);
    *reinterpret_cast<HWND*>(windowVariable) = waiting->handle();
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(static_cast<int>(event), &one, sizeof(one));
    // Shown without a nested loop here: the engine drives it with sent messages and ends it.
    waiting->setAttribute(Qt::WA_DeleteOnClose);
    waiting->open();
}

void TfrmTask::closeEvent(QCloseEvent* event) {
    // A second close request, such as the queued one from WM_PLAYER_FINISHED arriving during the
    // stop dialog, is accepted without stopping again.
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    // Without a time reading above 2, the recording is cancelled before it is stopped.
    if (FLoad && !FEncode) Low().CancelRecording();  // too short: the recording is discarded
    if (FLoad) {
        status_[0]->setText(tr("Done"));
        TfrmProcessing processing(this, TfrmProcessing::kStopRecording);
        processing.exec();
    }
    event->accept();
    // Copied because WA_DeleteOnClose deletes the window; the deferred call must not touch it.
    const bool loaded = FLoad, encodable = FEncode;
    // Parented to qApp so it still runs after the window is destroyed.
    QTimer::singleShot(0, qApp, [loaded, encodable] { AfterRecording(loaded, encodable); });
}

void FinishRun(QWidget* parent) {
    // On failure no publish window appears. The main window comes back with its preview restarted,
    // and the error message's parent is the one passed in, or none.
    if (Low().GetRecordingResult() != mervane::kRecordingOk) {
        ShowError(parent, QCoreApplication::translate(
                              "Task", "The conversion failed; the details are in the log."));
        if (TfrmMain* main = MainWindow()) {
            main->show();
            main->raise();
            Low().PostWindowMessage(main->notifyHandle(), WM_PREVIEW_RESTART, 0, 0);
        }
        return;
    }
    // The publish window stands alone while the main window stays hidden; closing it brings
    // the main window back.
    auto* publish = new TfrmPublish();
    publish->show();
    publish->InitForm();
}

}  // namespace app
