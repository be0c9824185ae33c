#include "app/Loading.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setFixedSize(360, 100);
}

int TfrmLoading::progress() const { return ProgressBar1_->value(); }
int TfrmLoading::maximum() const { return ProgressBar1_->maximum(); }

intptr_t TfrmLoading::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_DOWNLOAD_PROGRESS) {
        ProgressBar1_->setRange(0, static_cast<int>(std::max<intptr_t>(lParam, 0)));
        ProgressBar1_->setValue(static_cast<int>(wParam));
        return 1;
    }
    if (message == WM_DOWNLOAD_END) {
        if (wParam != 0) {
            ShowWarning(this, tr("Failed to download file."));
            reject();
        } else {
            accept();
        }
    }
    return 0;
}

}  // namespace app
