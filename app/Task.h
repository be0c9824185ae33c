// The recording window ("Grab video ..."): shows the hint page, then plays the movie through the
// engine's recording player; the user starts and pauses recording, may switch to full speed and
// mute, seeks, and finishes. Closing it leads to the encoding window, to the end of the run, or
// back to the main window.
#pragma once

#include <QLabel>
#include <QMainWindow>

#include "app/EngineWindows.h"

namespace app {

class PreviewHost;
class StartPage;
class TGraphicsButton;
class TGraphicsCheckButton;
class TMediaPlayTrackBar;

class TfrmTask : public QMainWindow {
    Q_OBJECT
public:
    TfrmTask();
    ~TfrmTask() override;

    // Called right after the window is shown.
    void InitForm();

    bool loaded() const { return FLoad; }
    bool recording() const { return FPlaying; }
    bool encodable() const { return FEncode; }
    QString StatusText(int panel) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void LoadRecorder();
    void UpdateStateText();
    void OnWaitRequest(uintptr_t windowVariable, intptr_t event);
    void LayoutPanel1();

    MessageTarget target_;
    bool FDocumentComplete = false;
    bool FLoad = false;
    bool FPlaying = false;
    bool FEncode = false;
    bool closing_ = false;

    PreviewHost* Panel2_ = nullptr;
    StartPage* WebBrowser1_ = nullptr;
    QWidget* Panel1_ = nullptr;
    TMediaPlayTrackBar* TrackBar1_ = nullptr;
    TGraphicsCheckButton* btnStart_ = nullptr;
    TGraphicsCheckButton* btnFullSpeed_ = nullptr;
    TGraphicsCheckButton* btnMute_ = nullptr;
    TGraphicsButton* btnFinish_ = nullptr;
    QLabel* status_[7] = {};
};

// Where a run goes once recording (and the encoding window, when more formats remain) is over:
// the publish window, which makes the page and shows it; a failed recording says so and brings
// the main window back with a restarted preview.
void FinishRun(QWidget* parent);

}  // namespace app
