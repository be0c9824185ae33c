/*
 * Shows how far an encoding run has got and keeps its window open until the run is over. The
 * constructor builds a progress bar and five status labels and binds a message target to
 * OnMessage. InitForm fetches the engine's status block and starts a one-second timer, and each
 * tick feeds the frame counts to Tick. OnMessage marks the run complete when the last encoder
 * reports its pass done. Until then closeEvent only minimises the window; after that the close
 * goes through and FinishRun is queued.
 */
#include "app/Encoding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "app/Functions.h"
#include "app/LowInterface.h"
#include "app/Task.h"
#include "app/controls/TaskbarList.h"
#include "mervane/EncoderBlocks.h"

namespace app {

TfrmEncoding::TfrmEncoding()
    : target_([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); }) {
    setObjectName(QStringLiteral("frmEncoding"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Encoding ..."));
    // A dialog border with only the minimise icon.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    ProgressBar1_ = new QProgressBar(central);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setRange(0, 100);
    layout->addWidget(ProgressBar1_);
    setCentralWidget(central);
    // Labels 1 and 3 are fixed captions in raised frames; labels 0, 2 and 4 hold the percentage,
    // the elapsed time and the remaining time that Tick rewrites.
    const QString texts[5] = {QStringLiteral("0%"), tr("Elapsed:"), QStringLiteral("0:00"),
                              tr("Estimated:"), QStringLiteral("0:00")};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(texts[i], this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setFixedWidth(80);
        if (i == 1 || i == 3) {
            panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Raised);
            panels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        statusBar()->addWidget(panels_[i]);
    }
    statusBar()->setSizeGripEnabled(false);
    setFixedSize(420, 100);
    // Centres the fixed 420 by 100 window on the primary screen's free area; with no screen it
    // stays where Qt puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    TaskbarList1_ = new TTaskbarList(this);
    Timer1_.setInterval(1000);
    connect(&Timer1_, &QTimer::timeout, this, [this] {
        // status_ is null before InitForm and again after the last encoder finishes, so a late
        // tick reads nothing.
        if (!status_) return;
        // The counts are loaded through atomic_ref so the timer reads whole values while they
        // change during the run.
        const int32_t total = std::atomic_ref<const int32_t>(status_->m_FrameCount).load();
        const int32_t done = std::atomic_ref<const int32_t>(status_->m_CurrentFrame).load();
        Tick(total, done, FStartTimer.elapsed());
    });
}

void TfrmEncoding::InitForm() {
    status_ = static_cast<const TranscodeControl*>(Low().GetEncodingStatus());
    FStartTimer.start();
    Timer1_.start();
}

void TfrmEncoding::Tick(int64_t total, int64_t done, int64_t elapsedMs) {
    // Reaching the total, or a total of zero, ends the ticking; a 0..0 range makes the bar a busy
    // indicator.
    if (done >= total) {
        Timer1_.stop();
        ProgressBar1_->setRange(0, 0);  // the last encoder is finishing its file
        panels_[0]->setText(QStringLiteral("100%"));
        panels_[4]->setText(tr("Complete"));
        TaskbarList1_->SetProgressValue(this, 100, 100);
        return;
    }
    // Example: total 1000, done 250 and 30000 ms elapsed give 25%, an estimate of 120000 ms and 90
    // s left, shown as "01:30".
    const int64_t percent = done * 100 / total;
    ProgressBar1_->setValue(static_cast<int>(percent));
    panels_[0]->setText(QStringLiteral("%1%").arg(percent));
    panels_[2]->setText(FormatMinSec(elapsedMs / 1000));
    // The estimate waits until more than one percent is done; this also keeps done above zero for
    // the division.
    if (percent > 1) {
        const int64_t estimated = elapsedMs * total / done;
        panels_[4]->setText(FormatMinSec((estimated - elapsedMs) / 1000));
    }
    TaskbarList1_->SetProgressValue(this, static_cast<quint64>(percent), 100);
}

QString TfrmEncoding::StatusText(int panel) const {
    return panel >= 0 && panel < 5 ? panels_[panel]->text() : QString();
}

int TfrmEncoding::progress() const { return ProgressBar1_->value(); }

intptr_t TfrmEncoding::OnMessage(uint32_t message, uintptr_t, intptr_t lParam) {
    if (message == mervane::WM_TRANSCODE_DONE) {
        Timer1_.stop();
    } else if (message == mervane::WM_ENCODER_FINISHED) {
        // lParam is handed to the engine, which says whether this was the last encoder's pass.
        if (Low().EncoderPassDone(static_cast<int32_t>(lParam))) {
            FComplete = true;
            status_ = nullptr;  // the status block goes with the last encoder
            Timer1_.stop();
            // The close is queued so it runs after this handler has returned to the engine's
            // message pump.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    }
    return 0;
}

void TfrmEncoding::closeEvent(QCloseEvent* event) {
    if (!FComplete) {
        // Cannot be closed while encoding: it goes out of the way instead.
        event->ignore();
        showMinimized();
        return;
    }
    event->accept();
    // Scheduled on qApp rather than on this window, because WA_DeleteOnClose deletes the window
    // once the close is accepted.
    QTimer::singleShot(0, qApp, [] { FinishRun(nullptr); });
}

}  // namespace app
