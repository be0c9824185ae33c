/*
 * Shows a modal progress bar with no close button, driven only by the engine's messages through
 * target_. Progress messages set the bar and the taskbar button, and the end message accepts the
 * dialog.
 */
#include "app/Waiting.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/controls/TaskbarList.h"
#include "mervane/Messages.h"

namespace app {

TfrmWaiting::TfrmWaiting(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      target_([this](uint32_t m, uintptr_t w, intptr_t l) { return OnMessage(m, w, l); }) {
    setObjectName(QStringLiteral("frmWaiting"));
    setWindowTitle(tr("Processing ..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setRange(0, 100);
    layout->addWidget(ProgressBar1_);
    setFixedSize(360, 70);
    TaskbarList1_ = new TTaskbarList(this);
    // When the application becomes active again the dialog is raised, so it is not left behind
    // other windows.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible()) raise();
    });
}

int TfrmWaiting::progress() const { return ProgressBar1_->value(); }

intptr_t TfrmWaiting::OnMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == mervane::WM_WAIT_PROGRESS) {
        // wParam is unsigned, so clamping its top is enough: 250 shows as 100.
        const int percent = static_cast<int>(std::min<uintptr_t>(wParam, 100));
        ProgressBar1_->setValue(percent);
        TaskbarList1_->SetProgressValue(parentWidget() ? parentWidget() : this,
                                        static_cast<quint64>(percent), 100);
    } else if (message == mervane::WM_WAIT_END) {
        accept();
    }
    return 0;
}

}  // namespace app
