// Pictures of every window of the application as a person sees them, for looking at: run under
// an X server (scripts/screenshots.sh starts Xvfb). Walks the windows with the demo movie:
// splash, the main window with the start page and with the movie, file information, About, the
// recording window's hint page and its recorder, and the processing, waiting, encoding and
// loading windows. Writes PNG files into the folder given as the first argument.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>

#include "app/About.h"
#include "app/Application.h"
#include "app/Encoding.h"
#include "app/FlashInfo.h"
#include "app/Loading.h"
#include "app/Main.h"
#include "app/Processing.h"
#include "app/StartPage.h"
#include "app/Task.h"
#include "app/Waiting.h"
#include "app/controls/MediaPlayTrackBar.h"

namespace {

QString g_Folder;

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Done>
bool WaitFor(Done done, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        Wait(50);
    }
    return done();
}

// The window as the screen shows it, frame included.
void Shoot(QWidget* window, const char* name, int settleMs = 600) {
    window->raise();
    window->activateWindow();
    Wait(settleMs);
    // Embedded pages are drawn by the browser engine: those windows are taken from the screen.
    const QRect area = window->frameGeometry();
    QPixmap picture = window->findChild<QWebEngineView*>()
                          ? QGuiApplication::primaryScreen()->grabWindow(
                                0, area.x(), area.y(), area.width(), area.height())
                          : window->grab();
    const QString file = g_Folder + "/" + name + ".png";
    picture.save(file);
    std::printf("%s\n", file.toUtf8().constData());
}

template <typename T>
T* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<T*>(w);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: reelwright-screenshots FOLDER\n");
        return 2;
    }
    g_Folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_Folder);
    using namespace app;

    ConnectEngine();
    {
        TfrmFlash splash;
        splash.show();
        Shoot(&splash, "splash");
    }
    TfrmMain* main = StartUp();
    if (!main) return 1;
    CurrentSettings()->m_bSkipHint = 0;
    main->show();
    auto* start = main->findChild<StartPage*>("WebBrowser1");
    WaitFor([start] { return start->documentComplete(); }, 20000);
    Shoot(main, "main-start-page");

    const QString demo = QCoreApplication::applicationDirPath() + "/examples/demo.swf";
    if (!main->LoadFlashFile(demo)) return 1;
    Wait(1500);
    Shoot(main, "main-playing");
    main->findChild<QPushButton*>("btnPlay")->click();
    // A clip from frame 30 to 180, cut with the buttons at those positions.
    main->findChild<TMediaPlayTrackBar*>("TrackBar1")->SetPosition(30);
    main->findChild<QPushButton*>("btnClipStart")->click();
    main->findChild<TMediaPlayTrackBar*>("TrackBar1")->SetPosition(180);
    main->findChild<QPushButton*>("btnClipStop")->click();
    Shoot(main, "main-paused");

    {
        TfrmFlashInfo info(main, *CurrentTask());
        info.show();
        Shoot(&info, "file-information");
    }
    {
        TfrmAbout about(main);
        about.show();
        Shoot(&about, "about");
    }
    {
        TfrmLoading loading(main);
        loading.show();
        Shoot(&loading, "loading");
    }
    {
        TfrmWaiting waiting(main);
        waiting.show();
        Shoot(&waiting, "waiting");
    }
    {
        TfrmEncoding encoding;
        encoding.show();
        encoding.Tick(750, 300, 12000);
        Shoot(&encoding, "encoding");
        encoding.hide();
    }

    // The recording window: its hint page, then the recorder.
    main->Start();
    TfrmTask* task = nullptr;
    WaitFor([&task] { return (task = TopLevel<TfrmTask>("frmTask")) != nullptr; }, 5000);
    auto* hint = task->findChild<StartPage*>("WebBrowser1");
    WaitFor([hint] { return hint->documentComplete(); }, 20000);
    Shoot(task, "recording-hint");
    // The processing dialog stands while the recording player starts its encoder.
    QTimer::singleShot(60, [] {
        if (auto* processing = TopLevel<QWidget>("frmProcessing")) {
            Shoot(processing, "processing", 30);
        }
    });
    hint->page()->runJavaScript("document.querySelector('a.action').click();");
    WaitFor([task] { return task->loaded(); }, 10000);
    Wait(1000);
    Shoot(task, "recording-ready");
    task->close();
    WaitFor([main] { return main->isVisible(); }, 10000);
    Wait(500);
    main->close();
    delete main;
    return 0;
}
