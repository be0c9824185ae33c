#include "app/Processing.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/Defines.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/PreviewHost.h"

namespace app {
namespace {

// Whether a player runs, as its reports to the processing dialogs tell. Stopping a player that
// is not running brings no report, so the dialog goes on at once then.
bool g_PlayerRunning = false;

}  // namespace

TfrmProcessing::TfrmProcessing(QWidget* owner, ProcessType type)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FProcessType(type),
      target_([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); }) {
    setObjectName(QStringLiteral("frmProcessing"));
    setWindowTitle(tr("Processing ..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Processing ..."), this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // busy
    bar->setTextVisible(false);
    layout->addWidget(label);
    layout->addWidget(bar);
    setFixedSize(320, 90);
    if (TfrmMain* main = MainWindow()) {
        FHost = main->palRender()->handle();
        FNotify = main->notifyHandle();
    }
    // Whenever the application comes to the front, so does the dialog.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible()) raise();
    });
}

void TfrmProcessing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The work starts once the modal loop runs.
    if (!running_) {
        running_ = true;
        target_.Post(WM_PROCESSING_RUN);
    }
}

void TfrmProcessing::closeEvent(QCloseEvent* event) {
    if (!done_) event->ignore();
}

void TfrmProcessing::Finish() {
    done_ = true;
    accept();
}

void TfrmProcessing::CreateTaskNow() {
    const std::u16string path = FFileName.toStdU16String();
    SetCurrentTask(Low().CreateTask(path.c_str(), &FInfo, target_.handle(), FHost, FNotify));
}

intptr_t TfrmProcessing::OnMessage(uint32_t message, uintptr_t, intptr_t) {
    if (message == mervane::WM_PLAYER_STARTED) g_PlayerRunning = true;
    if (message == mervane::WM_PLAYER_STOPPED) g_PlayerRunning = false;
    if (done_) return 0;
    if (message == WM_PROCESSING_RUN) {
        switch (FProcessType) {
            case kOpenFirst:
                CreateTaskNow();
                break;
            case kOpenAnother:
            case kStartRecording:
            case kStopRecording:
                if (g_PlayerRunning) {
                    Low().StopPlayer(target_.handle());
                } else {
                    target_.Post(mervane::WM_PLAYER_STOPPED);
                }
                break;
            case kRestartPreview:
                if (Low().StartPlayer(target_.handle(), FHost, FNotify) != 0) Finish();
                break;
            default:
                Finish();
                break;
        }
    } else if (message == mervane::WM_PLAYER_STARTED) {
        if (FProcessType != kStopRecording) {
            started_ = true;
            Finish();
        }
    } else if (message == mervane::WM_PLAYER_STOPPED) {
        switch (FProcessType) {
            case kOpenAnother:
                FProcessType = kOpenFirst;  // the old player is gone; open as the first movie
                CreateTaskNow();
                break;
            case kStartRecording:
                FProcessType = kRestartPreview;  // what remains is waiting for "started"
                if (Low().StartRecording(target_.handle(), FHost, FNotify) != 0) Finish();
                break;
            default:
                // Type 4 ends here; a player that could not start (wParam 1) ends the others.
                Finish();
                break;
        }
    }
    return 0;
}

}  // namespace app
