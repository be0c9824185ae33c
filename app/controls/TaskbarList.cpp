/*
 * Sends the application's progress as a Unity LauncherEntry Update signal on the session bus. The
 * constructor checks the bus once, and each later call does nothing when there was no bus.
 */
#include "app/controls/TaskbarList.h"

#include <QDBusConnection>
#include <QVariantMap>

namespace app {

TTaskbarList::TTaskbarList(QObject* parent)
    : QObject(parent), connected_(QDBusConnection::sessionBus().isConnected()) {}

QDBusMessage TTaskbarList::UpdateMessage(quint64 completed, quint64 total) {
    // For example, completed 3 of total 4 gives progress 0.75, shown; completed 4 or more gives
    // 1.0, hidden; total 0 gives 0.0, hidden.
    const bool running = total != 0 && completed < total;
    double progress = 0.0;
    if (total != 0) {
        progress = running ? static_cast<double>(completed) / static_cast<double>(total) : 1.0;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), progress);
    properties.insert(QStringLiteral("progress-visible"), running);
    QDBusMessage message =
        QDBusMessage::createSignal(kObjectPath, kInterface, QStringLiteral("Update"));
    message << kAppUri << properties;
    return message;
}

void TTaskbarList::SetProgressValue(QWidget* window, quint64 completed, quint64 total) {
    Q_UNUSED(window);
    if (!connected_) return;
    QDBusConnection::sessionBus().send(UpdateMessage(completed, total));
}

}  // namespace app
