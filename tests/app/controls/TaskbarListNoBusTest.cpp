// The launcher entry's progress with no session bus to be had: nothing happens, nothing waits.
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTest>

#include "app/controls/TaskbarList.h"

using app::TTaskbarList;

class TaskbarListNoBusTest : public QObject {
    Q_OBJECT
private slots:
    void withoutABusEveryCallDoesNothing() {
        TTaskbarList list;
        QVERIFY(!list.Connected());
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        for (quint64 done : {0, 10, 50, 100}) list.SetProgressValue(nullptr, done, 100);
        list.SetProgressValue(nullptr, 0, 0);
    }
};

int main(int argc, char** argv) {
    // A session bus address whose socket does not exist, named before anything looks for it.
    const QString missing = QDir::temp().filePath(
        QStringLiteral("reelwright-no-bus-%1/socket").arg(QCoreApplication::applicationPid()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + missing.toLocal8Bit());
    QApplication application(argc, argv);
    TaskbarListNoBusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TaskbarListNoBusTest.moc"
