// The wait window of a download: progress from the engine's download thread
// (1044: position wParam of lParam), ended by 1045 (wParam 0: done, else failed: the message
// names the engine's reason) or Cancel. The web download window also waits in it for its page.
// Cancel also stops a running download: the next progress report is answered with "stop".
#pragma once

#include <QDialog>

#include "app/EngineWindows.h"

class QProgressBar;

namespace app {

class TfrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoading(QWidget* owner);
    HWND handle() const { return target_.handle(); }
    int progress() const;
    int maximum() const;
    // The wait of one download: caption "Downloading..." and a progress bar that starts at 0
    // (instead of the marquee of a page load).
    void SetDownloading();
    // True once the user pressed Cancel (or Escape).
    bool cancelled() const { return cancelled_; }
    void reject() override;

    static constexpr uint32_t WM_DOWNLOAD_PROGRESS = 1044;
    static constexpr uint32_t WM_DOWNLOAD_END = 1045;

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    MessageTarget target_;
    bool cancelled_ = false;
    bool ended_ = false;
    QProgressBar* ProgressBar1_ = nullptr;
};

}  // namespace app
