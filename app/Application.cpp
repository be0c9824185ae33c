#include "app/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "app/About.h"
#include "app/Defines.h"
#include "app/EngineWindows.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/SingleInstance.h"
#include "mervane/Version.h"

namespace app {

void ConnectEngine() {
    static bool connected = false;
    if (connected) return;
    connected = true;
    BindEngine();
    new QueueService(qApp);
}

TfrmMain* StartUp() {
    ConnectEngine();
    Low().CheckRecordSizes(static_cast<int>(sizeof(Settings)), static_cast<int>(sizeof(TaskInfo)));
    auto* splash = new TfrmFlash();
    splash->show();
    QApplication::processEvents();
    Low().InitEnvironment();
    Low().InitPaths();
    LoadSharedImages();
    if (Low().InitEngine() != 0) {
        delete splash;
        ShowError(nullptr, QCoreApplication::translate("Application", "Failed to initialize."));
        return nullptr;
    }
    delete splash;
    SetCurrentSettings(Low().GetSettings());
    return new TfrmMain();
}

int RunApplication(int argc, char** argv) {
    // The embedded pages need the shared GL contexts before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The launcher's activation token is read before Qt takes it out of the environment.
    const QByteArray token = SingleInstance::LauncherToken();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("reelwright"));
    QApplication::setApplicationDisplayName(ProductTitle());
    QApplication::setApplicationVersion(QStringLiteral(REELWRIGHT_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("reelwright"));
    // The main window's close ends the program, not the last window (the recording and
    // encoding windows stand alone while the main window is hidden).
    QApplication::setQuitOnLastWindowClosed(false);

    ConnectEngine();
    HWND running = nullptr;
    if (Low().RegisterInstance(&running) >= 2) {
        // Another instance runs: it comes to the front, this one ends without a word.
        return HandOverToRunningInstance(token);
    }

    // The texts are English; a translation of the user's language is used when installed.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("reelwright"), QStringLiteral("_"),
                        ResourceFolder() + QStringLiteral("translations"))) {
        QApplication::installTranslator(&translator);
    }
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

    TfrmMain* main = StartUp();
    if (!main) return 1;
    if (SingleInstance* instance = SingleInstance::Listen(main)) {
        QObject::connect(instance, &SingleInstance::activateRequested, main,
                         [main](const QByteArray& activation) { BringToFront(main, activation); });
    }
    main->show();
    // A movie named on the command line (a file manager's "Open With") opens once the window is up.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && !arguments.at(1).startsWith(QLatin1Char('-'))) {
        const QString movie = arguments.at(1);
        QTimer::singleShot(0, main, [main, movie] { main->LoadFlashFile(movie); });
    }
    const int rc = application.exec();
    delete main;
    Low().SaveState();
    return rc;
}

}  // namespace app
