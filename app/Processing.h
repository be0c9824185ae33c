// The processing dialog: a modal "Processing ..." window that stops and starts the engine's
// player and stays up until the player reports that it has started or stopped.
#pragma once

#include <QDialog>

#include "app/EngineWindows.h"
#include "mervane/Records.h"

namespace app {

class TfrmProcessing : public QDialog {
    Q_OBJECT
public:
    enum ProcessType {
        kOpenFirst = 1,       // CreateTask; closes on started
        kOpenAnother = 2,     // StopPlayer, then CreateTask; closes on started
        kStartRecording = 3,  // StopPlayer, then StartRecording; closes on started
        kStopRecording = 4,   // StopPlayer; closes on stopped
        kRestartPreview = 5,  // StartPlayer; closes on started
    };
    // For types 1, 2 and 5 the preview host and notify window are the main window's; type 3
    // names the recording window's with SetRecordingWindows.
    TfrmProcessing(QWidget* owner, ProcessType type);

    void SetRecordingWindows(HWND host, HWND notify) {
        FHost = host;
        FNotify = notify;
    }

    int FProcessType;
    QString FFileName;
    swfinfo FInfo{};

    // True when the player reported that it started (types 1, 2, 3, 5).
    bool started() const { return started_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override {}  // only the player's messages end it
    void closeEvent(QCloseEvent* event) override;

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void CreateTaskNow();
    void Finish();

    MessageTarget target_;
    HWND FHost = nullptr;
    HWND FNotify = nullptr;
    bool started_ = false;
    bool running_ = false;
    bool done_ = false;
};

}  // namespace app
