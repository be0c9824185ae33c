// The hand-over between two starts of the application by the same user. The engine's
// RegisterInstance tells a start that another instance runs; that start then asks the running
// instance, over a per-user local socket, to bring its main window to the front, and ends.
//
// Socket: "reelwright-<uid>" in $XDG_RUNTIME_DIR when that is set (Qt's temporary folder
// otherwise), readable and writable by the user only.
//
// Protocol, one message per connection, client to server:
//   "ACTIVATE\n" TOKEN "\n"
// TOKEN is the launcher's activation token: 0 to 256 bytes of printable ASCII (0x20-0x7e).
// The server answers "OK\n" and closes. Anything else (another first line, a longer or
// non-printable token, more bytes after the message, a peer that stays silent for a few
// seconds) is ignored: the connection is closed without an answer and nothing is activated.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace app {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Longest activation token the protocol carries.
    static constexpr int kMaxTokenBytes = 256;

    // The socket's name (a full path when $XDG_RUNTIME_DIR is set).
    static QString ServerName();

    // The launcher's token from the environment: XDG_ACTIVATION_TOKEN (Wayland), else
    // DESKTOP_STARTUP_ID (X11); empty when neither is set or the value is not a valid token.
    // Qt's X11 plugin takes DESKTOP_STARTUP_ID out of the environment when the application
    // object is made, so read it before that.
    static QByteArray LauncherToken();

    // True when the token may travel in the message (length and characters).
    static bool IsValidToken(const QByteArray& token);

    // First instance: starts listening and returns the object serving the socket (owned by
    // `parent`), or null when another live instance already listens or the socket cannot be
    // made. A socket file nobody answers on (left by a killed instance) is removed first.
    static SingleInstance* Listen(QObject* parent);

    // Second instance: asks the running instance to come to the front, passing `token`, and
    // waits up to `timeoutMs` for its answer (retrying the connection meanwhile, since the first
    // instance may still be starting). True when it answered. Blocks; needs no event loop.
    static bool NotifyRunning(int timeoutMs, const QByteArray& token = LauncherToken());

    ~SingleInstance() override;

signals:
    // A second start asked to be shown; `activationToken` is its launcher's token (may be empty).
    void activateRequested(QByteArray activationToken);

private:
    explicit SingleInstance(QObject* parent);
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    int open_connections_ = 0;
};

// Shows the window if it is hidden, takes it out of the minimised state (a maximised window
// stays maximised), raises it and asks for the focus. On Wayland the compositor gives the focus
// only with a valid activation token: the token goes into XDG_ACTIVATION_TOKEN, where Qt 6.4's
// xdg-shell plugin looks for it when the window asks to be activated. On X11, Qt 6.4 offers no
// public way to hand a startup id to a window that already exists; the window manager's
// focus-stealing rules decide there, and may only mark the window as wanting attention.
void BringToFront(QWidget* window, const QByteArray& token);

// For main(): a start that the engine counts as the second (or later) asks the running instance
// to come to the front. Returns the exit code for this start: 0 when the running instance
// answered, 1 (after a message on standard error) when it did not. `token` is LauncherToken()
// read before the application object was made.
int HandOverToRunningInstance(const QByteArray& token);

}  // namespace app
