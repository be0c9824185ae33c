#include "app/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace app {

namespace {

constexpr QByteArrayView kCommand = "ACTIVATE\n";
constexpr QByteArrayView kAnswer = "OK\n";
// The longest message: command, token, end of line.
constexpr qsizetype kMaxMessageBytes = kCommand.size() + SingleInstance::kMaxTokenBytes + 1;
// Connections served at once; more are closed at once.
constexpr int kMaxConnections = 8;
// A peer that has not sent its message by then is dropped.
constexpr int kIdleLimitMs = 3000;
// How long Listen waits for a live instance to accept the probe.
constexpr int kProbeMs = 1000;
// Pause between connection attempts of NotifyRunning.
constexpr int kRetryMs = 50;
// How long a second start waits for the running instance.
constexpr int kHandOverMs = 5000;

bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7e; }

// Where the socket file lives: Qt puts a name without a folder into its temporary folder.
QString SocketPath() {
    const QString name = SingleInstance::ServerName();
    return QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).filePath(name);
}

// False when something other than a socket of this user sits at the socket's path (in a shared
// temporary folder another user could have put it there).
bool SocketPathIsSafe() {
    struct stat info {};
    if (::lstat(QFile::encodeName(SocketPath()).constData(), &info) != 0) return true;  // absent
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

QString SingleInstance::ServerName() {
    const QString name = QStringLiteral("reelwright-%1").arg(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(name);
    }
    return name;
}

QByteArray SingleInstance::LauncherToken() {
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty()) token = qgetenv("DESKTOP_STARTUP_ID");
    return IsValidToken(token) ? token : QByteArray();
}

bool SingleInstance::IsValidToken(const QByteArray& token) {
    if (token.size() > kMaxTokenBytes) return false;
    for (char c : token) {
        if (!IsPrintable(c)) return false;
    }
    return true;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() = default;

SingleInstance* SingleInstance::Listen(QObject* parent) {
    const QString name = ServerName();
    if (!SocketPathIsSafe()) return nullptr;
    {
        // Listening would replace the socket file even under a live instance, so ask first.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kProbeMs)) {
            probe.abort();
            return nullptr;
        }
        switch (probe.error()) {
            case QLocalSocket::ServerNotFoundError:
                break;
            case QLocalSocket::ConnectionRefusedError:
                // Nobody accepts on the file: its instance is gone.
                QLocalServer::removeServer(name);
                break;
            default:
                // Busy or unreadable: not ours to take over.
                return nullptr;
        }
    }
    auto* instance = new SingleInstance(parent);
    instance->server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!instance->server_->listen(name)) {
        delete instance;
        return nullptr;
    }
    return instance;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size() > kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QTimer::singleShot(kIdleLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket) {
    if (socket->property("answered").toBool()) return;
    const QByteArray data = socket->peek(kMaxMessageBytes + 1);
    const auto reject = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // The command, or as much of it as has arrived.
    if (data.size() >= kCommand.size() ? !data.startsWith(kCommand) : !kCommand.startsWith(data)) {
        return reject();
    }
    if (data.size() <= kCommand.size()) return;
    const qsizetype end = data.indexOf('\n', kCommand.size());
    const QByteArray token = data.mid(kCommand.size(), end < 0 ? -1 : end - kCommand.size());
    if (!IsValidToken(token)) return reject();
    if (end < 0) return;  // the rest of the token is on its way
    if (data.size() != end + 1) return reject();

    socket->readAll();
    socket->setProperty("answered", true);
    socket->write(kAnswer.data(), kAnswer.size());
    socket->disconnectFromServer();
    emit activateRequested(token);
}

bool SingleInstance::NotifyRunning(int timeoutMs, const QByteArray& token) {
    QByteArray message = kCommand.toByteArray();
    message += IsValidToken(token) ? token : QByteArray();
    message += '\n';
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    const auto remaining = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 1)); };
    for (;;) {
        if (!SocketPathIsSafe()) return false;
        QLocalSocket socket;
        socket.connectToServer(ServerName());
        if (socket.waitForConnected(remaining())) {
            socket.write(message);
            if (!socket.waitForBytesWritten(remaining())) return false;
            QByteArray answer;
            while (answer.size() < kAnswer.size()) {
                if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining())) break;
                answer += socket.read(kAnswer.size() - answer.size());
            }
            return answer == kAnswer;
        }
        // The running instance may not listen yet.
        if (deadline.hasExpired()) return false;
        QThread::msleep(kRetryMs);
    }
}

void BringToFront(QWidget* window, const QByteArray& token) {
    if (!window) return;
    if (!token.isEmpty() && SingleInstance::IsValidToken(token) &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        qputenv("XDG_ACTIVATION_TOKEN", token);
    }
    if (window->windowState() & Qt::WindowMinimized) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

int HandOverToRunningInstance(const QByteArray& token) {
    if (SingleInstance::NotifyRunning(kHandOverMs, token)) return 0;
    const QString message = QCoreApplication::translate(
        "SingleInstance", "Reelwright is already running, but its window could not be brought to the front.");
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

}  // namespace app
