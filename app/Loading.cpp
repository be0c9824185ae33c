/*
 * A modal wait dialog driven by the engine's window messages: MessageTarget passes each message to
 * OnMessage, which moves the progress bar or ends the dialog with accept or reject. cancelled_ and
 * ended_ together decide whether a late report still counts, so Cancel followed by an end message
 * closes the dialog only once.
 */
#include "app/Loading.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/LowInterface.h"
#include "app/Main.h"

namespace app {

TfrmLoading::TfrmLoading(QWidget* owner)
    : QDialog(owner),
      target_([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); }) {
    setObjectName(QStringLiteral("frmLoading"));
    setWindowTitle(tr("Loding ..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setRange(0, 0);  // marquee until the first report
    layout->addWidget(ProgressBar1_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmLoading::reject);
    layout->addWidget(buttons);
    setFixedSize(360, 100);
}

int TfrmLoading::progress() const {
    return ProgressBar1_->value();
}
int TfrmLoading::maximum() const {
    return ProgressBar1_->maximum();
}

void TfrmLoading::SetDownloading() {
    setWindowTitle(tr("Downloading..."));
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
}

void TfrmLoading::reject() {
    // A Cancel after the end message is not counted, so cancelled() tells a user cancel from a
    // failed download.
    if (!ended_) cancelled_ = true;
    QDialog::reject();
}

intptr_t TfrmLoading::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_DOWNLOAD_PROGRESS) {
        // Answering 0 after Cancel tells the download thread to stop.
        if (cancelled_) return 0;
        // A total of 0 or below makes the range 0..0, which shows the marquee again.
        ProgressBar1_->setRange(0, static_cast<int>(std::max<intptr_t>(lParam, 0)));
        ProgressBar1_->setValue(static_cast<int>(wParam));
        return 1;
    }
    if (message == WM_DOWNLOAD_END) {
        // After Cancel the end only confirms it.
        if (cancelled_ || ended_) return 0;
        ended_ = true;
        if (wParam != 0) {
            QString text = tr("Failed to download file.");
            char reason[512] = {};
            // The engine's reason is added only when the call reports success and the text is not
            // empty.
            if (Low().GetDownloadError(handle(), reason, sizeof reason) != 0 && reason[0] != 0) {
                text += QStringLiteral("\n") + QString::fromUtf8(reason);
            }
            ShowWarning(this, text);
            // ended_ is already set, so this reject does not count as a user cancel.
            reject();
        } else {
            accept();
        }
    }
    return 0;
}

}  // namespace app
