// The main window: the settings panel on the left, the preview with its playback bar on the
// right, the menu, the recent-files list and the status bar. It is the notify window of the
// preview player and opens the recording window.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <memory>

#include "app/EngineWindows.h"
#include "mervane/Records.h"

class QWebEngineView;
class QAction;
class QFrame;

namespace app {

class PreviewHost;
class StartPage;
class TfrmEdit;
class TfrmHome;
class TfrmWatermark;
class TGraphicsButton;
class TMediaPlayTrackBar;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Opens a movie; true on success. A file that is not a readable movie says so and leaves
    // the open movie as it was.
    bool LoadFlashFile(const QString& fileName);
    void LoadFileFromLocal();
    void DonwloadFileFromWeb();
    void ReloadHistory();
    void SetCurrentControl(int currentControl);
    // The output size or the trim changed (settings and edit panels): the watermark panel
    // realigns the watermark and refits the advertisement.
    void OnVideoSizeChanged();
    void ShowOutputFolder();
    // Opens the recording window.
    void Start();

    // The window the engine reports the preview player to, and the preview host.
    HWND notifyHandle() const { return notify_.handle(); }
    PreviewHost* palRender() const { return palRender_; }
    TfrmHome* home() const { return home_; }
    TfrmEdit* edit() const { return edit_; }
    TfrmWatermark* watermark() const { return watermark_; }
    bool playing() const { return FPlaying; }

    // Status panel i (0..6).
    QString StatusText(int panel) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void OnPlayerFrame(uintptr_t frame);
    void OnPreviewRestart();
    void OnUpdateAvailable(uintptr_t wParam, intptr_t lParam);
    void UpdateClipRange();
    void SetStatus(int panel, const QString& text);
    void btnPlayClick();
    void btnClipStartClick();
    void btnClipStopClick();
    void btnClipResetClick();
    void TrackBar1Change();
    void TrackBar1MouseDragBegin();
    void TrackBar1MouseDragEnd();
    void OpenRecent(int index);
    void OnStartPageCommand(const QString& word);
    void Settings1Click();
    void LayoutPlayerPanel();
    void FileInformation1Click();
    void About1Click();
    void btnPosterClick();

    MessageTarget notify_;
    bool FFirstShow = false;
    bool FPlaying = false;
    int FCurrentControl = -1;

    QFrame* palControl_ = nullptr;
    QWidget* palVideo_ = nullptr;
    PreviewHost* palRender_ = nullptr;
    StartPage* WebBrowser1_ = nullptr;
    QWidget* palPlayer_ = nullptr;
    TGraphicsButton* btnPlay_ = nullptr;
    TMediaPlayTrackBar* TrackBar1_ = nullptr;
    TGraphicsButton* btnClipStart_ = nullptr;
    TGraphicsButton* btnClipStop_ = nullptr;
    TGraphicsButton* btnClipReset_ = nullptr;
    QLabel* lblFrameStart_ = nullptr;
    QLabel* lblFrameStop_ = nullptr;
    QLabel* lblTotalFrame_ = nullptr;
    QLabel* status_[7] = {};
    QMenu* miHistory_ = nullptr;
    QAction* FileInformation1_ = nullptr;
    QAction* miHome_ = nullptr;
    QAction* miWater_ = nullptr;
    TfrmHome* home_ = nullptr;
    TfrmEdit* edit_ = nullptr;
    QAction* miEdit_ = nullptr;
    TGraphicsButton* btnPoster_ = nullptr;
    TfrmWatermark* watermark_ = nullptr;
    swfinfo info_{};
};

// The application's one main window (null before it is made and after it is gone).
TfrmMain* MainWindow();

// The task record of the open movie (null until the first movie is opened) and the settings.
TaskInfo* CurrentTask();
void SetCurrentTask(TaskInfo* task);
Settings* CurrentSettings();
void SetCurrentSettings(Settings* settings);

// Message boxes with the product title as caption.
void ShowError(QWidget* parent, const QString& text);
void ShowWarning(QWidget* parent, const QString& text);

}  // namespace app
