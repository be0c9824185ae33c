// The waiting window: progress while the engine waits for its encoders to drain buffered data.
// The engine drives it: 1035 begin, 1036 progress (wParam percent), 1037 end (it closes).
#pragma once

#include <QDialog>

#include "app/EngineWindows.h"

class QProgressBar;

namespace app {

class TTaskbarList;

class TfrmWaiting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWaiting(QWidget* owner);
    HWND handle() const { return target_.handle(); }
    int progress() const;

protected:
    void reject() override {}  // the engine ends it

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    MessageTarget target_;
    QProgressBar* ProgressBar1_ = nullptr;
    TTaskbarList* TaskbarList1_ = nullptr;
};

}  // namespace app
