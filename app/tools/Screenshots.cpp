// Pictures of every window of the application as a person sees them, for looking at: run under
// an X server (scripts/screenshots.sh starts Xvfb). Walks the windows with the demo movie:
// splash, the main window with the start page and with the movie, its edit panel with the effects
// dialog, its watermark panel with a watermark and an advertisement, the poster dialog, file
// information, About, every page of the Options dialog, the recording window's hint page and its
// recorder, the processing, waiting, encoding and loading windows, and after a short recording
// the publish window with a plain page and with the advertisement's page. Writes PNG files into
// the folder given as the first argument.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>

#include "app/About.h"
#include "app/Application.h"
#include "app/Edit.h"
#include "app/Effect.h"
#include "app/Encoding.h"
#include "app/FlashInfo.h"
#include "app/Loading.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/Options.h"
#include "app/Poster.h"
#include "app/Processing.h"
#include "app/Publish.h"
#include "app/StartPage.h"
#include "app/Task.h"
#include "app/Waiting.h"
#include "app/Watermark.h"
#include "app/controls/GraphicsCheckButton.h"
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
    std::fflush(stdout);
}

// A w x h picture with a caption on a coloured ground, saved as PNG; its path.
QString WritePicture(const QString& folder, const char* name, int w, int h, QColor ground,
                     const QString& caption) {
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(ground);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(h / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, caption);
    painter.end();
    const QString path = folder + "/" + name;
    picture.save(path, "PNG");
    return path;
}

// Every page of a tab widget in its window, as name-1, name-2, ...
void ShootPages(QWidget* window, const char* name) {
    auto* pages = window->findChild<QTabWidget*>("PageControl1");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Shoot(window,
              QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(i + 1).toUtf8().constData(),
              300);
    }
    pages->setCurrentIndex(0);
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

    // The edit panel and its effects dialog.
    main->SetCurrentControl(1);
    Shoot(main, "main-edit-panel");
    {
        TfrmEffect effect(main->edit());
        effect.show();
        Shoot(&effect, "effects");
    }
    // The watermark panel with a watermark at the bottom right and an advertisement.
    QTemporaryDir pictures;
    CurrentSettings()->m_WatermarkHAlign = 4;
    CurrentSettings()->m_WatermarkVAlign = 4;
    main->SetCurrentControl(2);
    main->watermark()->AddWatermark(
        WritePicture(pictures.path(), "mark.png", 120, 40, QColor(0x1C, 0x71, 0xD8), "Mark"));
    main->watermark()->AddAdvertisement(
        WritePicture(pictures.path(), "ad.png", 240, 60, QColor(0xE0, 0x40, 0x30), "Sponsor"));
    Shoot(main, "main-watermark-panel", 1200);
    main->SetCurrentControl(0);
    {
        Low().GrabFrame();
        TfrmPoster poster(main);
        poster.show();
        ShootPages(&poster, "poster");
    }
    {
        TfrmOptions options(main);
        options.show();
        ShootPages(&options, "options");
    }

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

    // A recording at full speed of the clip ends in the publish window.
    task->findChild<TGraphicsCheckButton*>("btnFullSpeed")->click();
    task->findChild<TGraphicsCheckButton*>("btnStart")->click();
    TfrmPublish* publish = nullptr;
    WaitFor(
        [&publish] {
            if (auto* finish = TopLevel<TfrmTask>("frmTask")) {
                auto* button = finish->findChild<QPushButton*>("btnFinish");
                if (button->isEnabled()) button->click();
            }
            return (publish = TopLevel<TfrmPublish>("frmPublish")) != nullptr;
        },
        120000);
    if (!publish) {
        std::fprintf(stderr, "the recording did not end in the publish window\n");
        return 1;
    }
    auto pageLoaded = [publish] {
        return publish->browser()->url().isLocalFile() && !publish->browser()->page()->isLoading();
    };
    WaitFor(pageLoaded, 30000);
    Shoot(publish, "publish", 1500);
    auto* templates = publish->findChild<QComboBox*>("cmbTemplates");
    const int showcase = templates->findText(QStringLiteral("Showcase"));
    if (showcase >= 0) {
        templates->setCurrentIndex(showcase);
        Wait(300);
        WaitFor(pageLoaded, 30000);
        Shoot(publish, "publish-advertisement", 1500);
    }
    publish->close();
    WaitFor([main] { return main->isVisible(); }, 10000);
    Wait(500);
    main->close();
    delete main;
    return 0;
}
