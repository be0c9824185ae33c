// Progress on the application's launcher entry (the task bar button of desktops that follow the
// Unity launcher API: GNOME's docks, KDE's task manager, ...).
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

class QWidget;

namespace app {

class TTaskbarList : public QObject {
    Q_OBJECT
public:
    // The object path the updates come from and the entry they are for.
    static inline const QString kObjectPath = QStringLiteral("/com/reelwright/LauncherEntry");
    static inline const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
    static inline const QString kAppUri = QStringLiteral("application://reelwright.desktop");

    // Looks for the session bus once; without one every call does nothing.
    explicit TTaskbarList(QObject* parent = nullptr);

    bool Connected() const { return connected_; }

    // Shows completed/total as the entry's progress. The bar is hidden when total is 0 or when
    // completed has reached total: the work is over, there is nothing left to show. The launcher
    // entry belongs to the application, so `window` only names the caller's window.
    void SetProgressValue(QWidget* window, quint64 completed, quint64 total);

    // The Update signal for that progress: (application URI, {"progress": d, "progress-visible":
    // b}), with d in 0..1 (1 when done, 0 when total is 0).
    static QDBusMessage UpdateMessage(quint64 completed, quint64 total);

private:
    bool connected_ = false;
};

}  // namespace app
