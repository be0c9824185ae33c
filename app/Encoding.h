// The encoding window: progress of the encoders of the second pass, with the elapsed and the
// estimated remaining time and the taskbar progress. It cannot be closed while they run.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include "app/EngineWindows.h"

class QLabel;
class QProgressBar;
struct TranscodeControl;

namespace app {

class TTaskbarList;

class TfrmEncoding : public QMainWindow {
    Q_OBJECT
public:
    TfrmEncoding();
    HWND handle() const { return target_.handle(); }
    // Called after StartEncoding.
    void InitForm();

    // One turn of the timer (every second): total and done frames and the milliseconds since
    // the start give the panels' texts. Public so that its arithmetic can be checked.
    void Tick(int64_t total, int64_t done, int64_t elapsedMs);
    QString StatusText(int panel) const;
    int progress() const;
    bool complete() const { return FComplete; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    MessageTarget target_;
    bool FComplete = false;
    const TranscodeControl* status_ = nullptr;
    QElapsedTimer FStartTimer;
    QTimer Timer1_;
    QProgressBar* ProgressBar1_ = nullptr;
    QLabel* panels_[5] = {};
    TTaskbarList* TaskbarList1_ = nullptr;
};

}  // namespace app
