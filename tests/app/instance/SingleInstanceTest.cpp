// The single-instance hand-over. The program is its own helper: with --listen it plays the first
// instance (prints "listening", then "activated <token>" for every hand-over; "busy" and exit
// code 3 when it may not listen), with --notify MS the second (exit code 0 when the first
// answered). Each test gives its processes a fresh XDG_RUNTIME_DIR.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/SingleInstance.h"

namespace {

// Upper bound for each single wait in or on a child. Reaching it counts as failure (ReadLine
// returns empty, RunSecond returns -1), so it only matters when something hangs.
constexpr int kWaitMs = 20000;  // upper bound for a child's step, never expected

// Runs in the child started with --listen. The printed lines are the protocol the parent reads
// through ReadLine. Each line is flushed because stdout to a pipe is buffered, and the parent
// would otherwise block until kWaitMs.
int RunFirstInstance(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    // Null means this process may not listen, for instance while another live listener owns the
    // same runtime directory, as liveFirstInstanceKeepsItsSocket expects. Exit code 3 tells that
    // case apart from a crash or a normal quit.
    app::SingleInstance* instance = app::SingleInstance::Listen(&application);
    if (!instance) {
        // No flush here: returning from main on a normal exit flushes stdout.
        std::printf("busy\n");
        return 3;
    }
    // Each accepted hand-over raises the window with the received token and then reports it. An
    // empty token prints "activated " with a trailing space, which several data rows expect.
    QObject::connect(instance, &app::SingleInstance::activateRequested, &window,
                     [&window](const QByteArray& token) {
                         app::BringToFront(&window, token);
                         std::printf("activated %s\n", token.constData());
                         std::fflush(stdout);
                     });
    // Printed only after Listen succeeded and the slot is connected, so the parent may start a
    // second instance as soon as it reads this line.
    std::printf("listening\n");
    std::fflush(stdout);
    return application.exec();
}

// Runs in the child started with --notify MS. MS goes through atoi, so text that is not a number
// becomes 0. Exit code 0 means the first instance answered and 1 that it did not, as
// secondStartWithoutFirstGivesUp expects.
int RunSecondInstance(const char* timeoutMs) {
    return app::SingleInstance::NotifyRunning(std::atoi(timeoutMs)) ? 0 : 1;
}

}  // namespace

// Each test starts from an empty owner-only runtime directory (init) and ends by killing every
// child it started (cleanup). A listener left from one test therefore never answers in another.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handsOverTheLaunchersToken_data();
    void handsOverTheLaunchersToken();
    void secondStartWithoutFirstGivesUp();
    void liveFirstInstanceKeepsItsSocket();
    void staleSocketDoesNotBlockANewFirstInstance();
    void serverAnswersOnlyWellFormedMessages_data();
    void serverAnswersOnlyWellFormedMessages();
    void bringToFrontShowsTheWindow_data();
    void bringToFrontShowsTheWindow();

private:
    // Starts the test program as the first instance; null after a failed check.
    QProcess* StartFirst();
    // Runs the test program as the second instance with extra environment entries.
    int RunSecond(const QStringList& environment, int timeoutMs = 5000);
    // Returns one line of the child's stdout without its newline, waiting while no full line is
    // buffered. If the child stays silent for kWaitMs or exits, it returns an empty array, so the
    // caller's QCOMPARE fails instead of hanging.
    static QByteArray ReadLine(QProcess* process);
    // The system environment with XDG_RUNTIME_DIR pointed at this test's directory, where the
    // socket is created. Both launcher token variables are removed, so only the entries RunSecond
    // adds reach the second instance.
    QProcessEnvironment Environment() const;

    // Recreated for every test; resetting it deletes the directory together with any socket file
    // left inside.
    std::unique_ptr<QTemporaryDir> runtime_;
    // Every first instance StartFirst started. They stay alive until cleanup, so the raw pointers
    // StartFirst returns remain valid for the whole test.
    std::vector<std::unique_ptr<QProcess>> children_;
};

QProcessEnvironment SingleInstanceTest::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    return environment;
}

void SingleInstanceTest::init() {
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    // Owner-only access, like a real runtime directory; staleSocketDoesNotBlockANewFirstInstance
    // also checks that the socket inside has no group or other read and write bits.
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SingleInstanceTest::cleanup() {
    for (auto& child : children_) {
        // Children are killed before runtime_ is reset below, so no process is still listening in
        // the directory being deleted.
        child->kill();
        child->waitForFinished(kWaitMs);
    }
    children_.clear();
    runtime_.reset();
}

QByteArray SingleInstanceTest::ReadLine(QProcess* process) {
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(kWaitMs)) return {};
    }
    // chopped(1) drops the trailing newline, which canReadLine guarantees is there.
    return process->readLine().chopped(1);
}

// Only a started process is kept. On failure the unique_ptr destroys it and the null return makes
// the caller's QVERIFY fail. stderr goes to the test's own stderr, while stdout stays readable for
// ReadLine.
QProcess* SingleInstanceTest::StartFirst() {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--listen")});
    if (!process->waitForStarted(kWaitMs)) return nullptr;
    children_.push_back(std::move(process));
    return children_.back().get();
}

// Each entry is split at its first '=': section 0 is the name, and section 1 with no end argument
// is everything after it, so a value may itself contain '='. Returns the child's exit code, or -1
// if it ran past kWaitMs or crashed.
int SingleInstanceTest::RunSecond(const QStringList& environment, int timeoutMs) {
    QProcess process;
    QProcessEnvironment env = Environment();
    for (const QString& entry : environment) {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--notify"), QString::number(timeoutMs)});
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

// XDG_ACTIVATION_TOKEN wins over DESKTOP_STARTUP_ID. A token of 257 characters, or one holding a
// tab, is sent as empty rather than failing the hand-over. 256 characters still pass, and so does
// a space inside the startup id.
void SingleInstanceTest::handsOverTheLaunchersToken_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("Wayland token") << QStringList{"XDG_ACTIVATION_TOKEN=kwin-42_TIME1234"}
                                   << QByteArray("activated kwin-42_TIME1234");
    QTest::newRow("X11 startup id") << QStringList{"DESKTOP_STARTUP_ID=launcher-7 host_TIME99"}
                                    << QByteArray("activated launcher-7 host_TIME99");
    QTest::newRow("Wayland token wins")
        << QStringList{"XDG_ACTIVATION_TOKEN=wl", "DESKTOP_STARTUP_ID=x11"} << QByteArray("activated wl");
    QTest::newRow("no token") << QStringList{} << QByteArray("activated ");
    QTest::newRow("token too long is left out")
        << QStringList{"XDG_ACTIVATION_TOKEN=" + QString(257, QLatin1Char('t'))} << QByteArray("activated ");
    QTest::newRow("longest token") << QStringList{"XDG_ACTIVATION_TOKEN=" + QString(256, QLatin1Char('t'))}
                                   << "activated " + QByteArray(256, 't');
    QTest::newRow("control character is left out")
        << QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=ab\tc")} << QByteArray("activated ");
}

// Reading "listening" first ensures the server exists before the second instance connects;
// otherwise that instance could give up with exit code 1.
void SingleInstanceTest::handsOverTheLaunchersToken() {
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, printed);
    QProcess* first = StartFirst();
    QVERIFY(first);
    QCOMPARE(ReadLine(first), QByteArray("listening"));
    QCOMPARE(RunSecond(environment), 0);
    QCOMPARE(ReadLine(first), printed);
}

void SingleInstanceTest::secondStartWithoutFirstGivesUp() {
    // With no listener, the second instance gives up within the 200 ms it is given and exits with
    // 1; the short timeout keeps the test quick.
    QCOMPARE(RunSecond({}, 200), 1);
}

// A second --listen while the first is alive must answer "busy" and exit 3. The following
// hand-over still reaching the first shows its socket was neither removed nor taken over.
void SingleInstanceTest::liveFirstInstanceKeepsItsSocket() {
    QProcess* first = StartFirst();
    QVERIFY(first);
    QCOMPARE(ReadLine(first), QByteArray("listening"));
    QProcess* another = StartFirst();
    QVERIFY(another);
    QCOMPARE(ReadLine(another), QByteArray("busy"));
    QVERIFY(another->waitForFinished(kWaitMs));
    QCOMPARE(another->exitCode(), 3);

    QCOMPARE(RunSecond({"XDG_ACTIVATION_TOKEN=still-first"}), 0);
    QCOMPARE(ReadLine(first), QByteArray("activated still-first"));
}

void SingleInstanceTest::staleSocketDoesNotBlockANewFirstInstance() {
    QProcess* killed = StartFirst();
    QVERIFY(killed);
    QCOMPARE(ReadLine(killed), QByteArray("listening"));
    // The socket file is named with the user id as suffix and sits directly in the runtime
    // directory; getuid comes from unistd.h.
    const QString socketPath = QDir(runtime_->path()).filePath(QStringLiteral("reelwright-%1").arg(::getuid()));
    QFileInfo socketFile(socketPath);
    QVERIFY2(socketFile.exists(), qPrintable(socketPath));
    // Only the user may reach the socket.
    QCOMPARE(socketFile.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                         QFile::WriteOther),
             QFile::Permissions());
    // A kill gives the child no chance to remove its socket, so the file stays behind. The next
    // check confirms this, and the new --listen must then listen anyway instead of answering
    // "busy".
    killed->kill();
    QVERIFY(killed->waitForFinished(kWaitMs));
    QVERIFY(QFileInfo::exists(socketPath));

    QProcess* next = StartFirst();
    QVERIFY(next);
    QCOMPARE(ReadLine(next), QByteArray("listening"));
    QCOMPARE(RunSecond({"XDG_ACTIVATION_TOKEN=after-crash"}), 0);
    QCOMPARE(ReadLine(next), QByteArray("activated after-crash"));
}

// Each row lists the chunks a raw client writes and whether the server replies "OK\n" and emits
// the token. Only "ACTIVATE\n", a token of 0 to 256 bytes with no control character or non-ASCII
// byte, and "\n" are accepted, split in any way. Trailing bytes after a complete message, and a
// 4000-byte token with no newline, get no answer.
void SingleInstanceTest::serverAnswersOnlyWellFormedMessages_data() {
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("token") << QList<QByteArray>{"ACTIVATE\nabc\n"} << true << QByteArray("abc");
    QTest::newRow("empty token") << QList<QByteArray>{"ACTIVATE\n\n"} << true << QByteArray();
    QTest::newRow("in pieces") << QList<QByteArray>{"ACTI", "VATE\nab", "c\n"} << true << QByteArray("abc");
    QTest::newRow("longest token") << QList<QByteArray>{"ACTIVATE\n" + QByteArray(256, 'k') + "\n"} << true
                                   << QByteArray(256, 'k');
    QTest::newRow("other command") << QList<QByteArray>{"QUIT\n"} << false << QByteArray();
    QTest::newRow("lower case") << QList<QByteArray>{"activate\nabc\n"} << false << QByteArray();
    QTest::newRow("token too long") << QList<QByteArray>{"ACTIVATE\n" + QByteArray(257, 'k') + "\n"}
                                    << false << QByteArray();
    QTest::newRow("endless token") << QList<QByteArray>{"ACTIVATE\n" + QByteArray(4000, 'k')} << false
                                   << QByteArray();
    QTest::newRow("control character") << QList<QByteArray>{"ACTIVATE\nab\x07" "c\n"} << false
                                       << QByteArray();
    QTest::newRow("not ASCII") << QList<QByteArray>{"ACTIVATE\nab\xc3\xa9\n"} << false << QByteArray();
    QTest::newRow("more after the message")
        << QList<QByteArray>{"ACTIVATE\nabc\nACTIVATE\nabc\n"} << false << QByteArray();
}

// The server runs inside this process. qputenv makes Listen and ServerName here use this test's
// directory, the same one the child helpers get through Environment.
void SingleInstanceTest::serverAnswersOnlyWellFormedMessages() {
    QFETCH(QList<QByteArray>, parts);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, token);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
    QObject owner;
    app::SingleInstance* instance = app::SingleInstance::Listen(&owner);
    QVERIFY(instance);
    QSignalSpy requests(instance, &app::SingleInstance::activateRequested);

    QLocalSocket client;
    client.connectToServer(app::SingleInstance::ServerName());
    QVERIFY(client.waitForConnected(kWaitMs));
    QByteArray answer;
    // Collects the reply as it arrives, since the server may answer and close before the write
    // loop ends.
    QObject::connect(&client, &QLocalSocket::readyRead, [&] { answer += client.readAll(); });
    for (const QByteArray& part : parts) {
        client.write(part);
        QVERIFY(client.waitForBytesWritten(kWaitMs));
        // Gives the in-process server a chance to read each chunk before the next one is written,
        // so the "in pieces" row reaches it split.
        QCoreApplication::processEvents();
    }
    // The server closes every connection: after its answer, or without one.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, kWaitMs);
    // Picks up bytes that arrived after the last handled readyRead.
    answer += client.readAll();

    QCOMPARE(answer, accepted ? QByteArray("OK\n") : QByteArray());
    QCOMPARE(requests.size(), accepted ? 1 : 0);
    if (accepted) QCOMPARE(requests.at(0).at(0).toByteArray(), token);
}

// A hidden window ends visible whatever its state. Minimised is cleared while maximised is kept:
// minimised-from-maximised comes back as maximised.
void SingleInstanceTest::bringToFrontShowsTheWindow_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("expected");
    QTest::newRow("hidden") << false << int(Qt::WindowNoState) << int(Qt::WindowNoState);
    QTest::newRow("minimised") << true << int(Qt::WindowMinimized) << int(Qt::WindowNoState);
    QTest::newRow("hidden and minimised") << false << int(Qt::WindowMinimized) << int(Qt::WindowNoState);
    QTest::newRow("minimised from maximised")
        << true << int(Qt::WindowMinimized | Qt::WindowMaximized) << int(Qt::WindowMaximized);
    QTest::newRow("maximised") << true << int(Qt::WindowMaximized) << int(Qt::WindowMaximized);
}

void SingleInstanceTest::bringToFrontShowsTheWindow() {
    QFETCH(bool, shown);
    QFETCH(int, state);
    QFETCH(int, expected);
    QWidget window;
    window.resize(200, 100);
    window.setWindowState(Qt::WindowStates(state));
    if (shown) window.show();
    app::BringToFront(&window, "token");
    QVERIFY(window.isVisible());
    // WindowActive is masked out so the check does not depend on whether the platform gave the
    // window focus.
    QCOMPARE(int(window.windowState() & ~Qt::WindowActive), expected);
}

// One binary serves as both test runner and helper. --listen and --notify MS are dispatched before
// this QApplication exists, so the helpers never run the test slots. All other arguments go to
// QTest.
int main(int argc, char** argv) {
    if (argc >= 2 && qstrcmp(argv[1], "--listen") == 0) return RunFirstInstance(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--notify") == 0) return RunSecondInstance(argv[2]);
    QApplication application(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SingleInstanceTest.moc"
