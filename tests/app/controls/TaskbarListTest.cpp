// The launcher entry's progress on a private session bus: a listener on the bus receives the
// Update signal with the progress the application reports.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/controls/TaskbarList.h"

using app::TTaskbarList;

namespace {

// The address of the private bus the test started, or empty.
QString g_busAddress;

// Keeps every Update signal it hears.
class Listener : public QObject {
    Q_OBJECT
public:
    // The Update messages, in the order they arrived.
    QList<QDBusMessage> updates;
public slots:
    // Connected by its signature string, so each signal arrives as the whole message, with its
    // path, sender and signature.
    void Heard(const QDBusMessage& message) { updates << message; }
};

}  // namespace

class TaskbarListTest : public QObject {
    Q_OBJECT
private slots:
    // Every test needs the bus main started. Without it the run fails here with a message instead
    // of in each test.
    void initTestCase() { QVERIFY2(!g_busAddress.isEmpty(), "no private session bus"); }

    // Progress is completed / total, held at 1. It is visible only while 0 <= progress < 1 and
    // total is not 0, and no total gives 0 and hidden. 2^40 / 2^41 = 0.5 shows that 64-bit counts
    // are used in full.
    void updateMessage_data() {
        QTest::addColumn<quint64>("completed");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("visible");
        QTest::newRow("a quarter") << quint64(25) << quint64(100) << 0.25 << true;
        QTest::newRow("nothing yet") << quint64(0) << quint64(100) << 0.0 << true;
        QTest::newRow("done") << quint64(100) << quint64(100) << 1.0 << false;
        QTest::newRow("past the end") << quint64(150) << quint64(100) << 1.0 << false;
        QTest::newRow("no total") << quint64(0) << quint64(0) << 0.0 << false;
        QTest::newRow("beyond 32 bits") << (quint64(1) << 40) << (quint64(1) << 41) << 0.5 << true;
    }
    void updateMessage() {
        QFETCH(quint64, completed);
        QFETCH(quint64, total);
        QFETCH(double, progress);
        QFETCH(bool, visible);
        // The message is built without any bus, so its fields can be checked directly.
        const QDBusMessage message = TTaskbarList::UpdateMessage(completed, total);
        QCOMPARE(message.type(), QDBusMessage::SignalMessage);
        QCOMPARE(message.path(), QStringLiteral("/com/reelwright/LauncherEntry"));
        QCOMPARE(message.interface(), QStringLiteral("com.canonical.Unity.LauncherEntry"));
        QCOMPARE(message.member(), QStringLiteral("Update"));
        QCOMPARE(message.arguments().at(0).toString(),
                 QStringLiteral("application://reelwright.desktop"));
        const QVariantMap properties = message.arguments().at(1).toMap();
        QCOMPARE(properties.size(), 2);
        QCOMPARE(properties.value("progress").toDouble(), progress);
        // The types are checked as well as the values: progress must be a double and
        // progress-visible a bool inside the variant map.
        QCOMPARE(properties.value("progress").metaType(), QMetaType::fromType<double>());
        QCOMPARE(properties.value("progress-visible").toBool(), visible);
        QCOMPARE(properties.value("progress-visible").metaType(), QMetaType::fromType<bool>());
    }

    void aListenerOnTheBusHearsTheProgress() {
        // The named second connection listens as a separate peer, so it receives signals sent by
        // the application's own session-bus connection.
        QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, "listener");
        QVERIFY(bus.isConnected());
        Listener listener;
        QVERIFY(bus.connect(QString(), TTaskbarList::kObjectPath, TTaskbarList::kInterface,
                            "Update", &listener, SLOT(Heard(QDBusMessage))));
        // A call answered by the bus: the listener's match rule is in place after it.
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

        TTaskbarList list;
        QVERIFY(list.Connected());
        // 30 / 120 gives 0.25, shown, and 120 / 120 gives 1.0, hidden. QTRY waits because the
        // signals arrive asynchronously.
        list.SetProgressValue(nullptr, 30, 120);
        list.SetProgressValue(nullptr, 120, 120);
        QTRY_COMPARE(listener.updates.size(), 2);

        const QDBusMessage& first = listener.updates.at(0);
        QCOMPARE(first.path(), TTaskbarList::kObjectPath);
        QCOMPARE(first.interface(), TTaskbarList::kInterface);
        QCOMPARE(first.member(), QStringLiteral("Update"));
        QCOMPARE(first.signature(), QStringLiteral("sa{sv}"));
        // The sender is the default session connection's unique name, so TTaskbarList used the
        // session bus that main pointed at the private daemon.
        QCOMPARE(first.service(), QDBusConnection::sessionBus().baseService());
        QCOMPARE(first.arguments().at(0).toString(), TTaskbarList::kAppUri);
        // A map inside a received message arrives as a QDBusArgument, so it is converted with
        // qdbus_cast rather than toMap.
        QVariantMap properties = qdbus_cast<QVariantMap>(first.arguments().at(1));
        QCOMPARE(properties.value("progress").toDouble(), 0.25);
        QCOMPARE(properties.value("progress-visible").toBool(), true);

        properties = qdbus_cast<QVariantMap>(listener.updates.at(1).arguments().at(1));
        QCOMPARE(properties.value("progress").toDouble(), 1.0);
        QCOMPARE(properties.value("progress-visible").toBool(), false);
        // The named connection is dropped so it does not outlive the test.
        QDBusConnection::disconnectFromBus("listener");
    }
};

int main(int argc, char** argv) {
    // The private bus is started, and named in the environment, before anything can look for
    // the session bus.
    std::unique_ptr<QProcess> daemon;
    // Without dbus-daemon the tests still run and fail in initTestCase, because g_busAddress stays
    // empty.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        std::fprintf(stderr, "dbus-daemon not found (Debian package dbus)\n");
    } else {
        daemon = std::make_unique<QProcess>();
        // The bus goes away with the test, however the test ends.
        daemon->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // --print-address writes the bus address as the first line of output. --nofork keeps the
        // daemon as this process's child, so terminate reaches it.
        daemon->start(program, {"--session", "--print-address", "--nofork"});
        if (daemon->waitForStarted() && daemon->waitForReadyRead()) {
            g_busAddress = QString::fromLocal8Bit(daemon->readLine()).trimmed();
            // This must happen before QApplication is created, so the session bus connection uses
            // the private daemon.
            qputenv("DBUS_SESSION_BUS_ADDRESS", g_busAddress.toLocal8Bit());
        }
    }
    int result = 0;
    {
        // The scope destroys the application, and with it its bus connections, before the daemon
        // is stopped.
        QApplication application(argc, argv);
        TaskbarListTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (daemon) {
        daemon->terminate();
        daemon->waitForFinished();
    }
    return result;
}

#include "TaskbarListTest.moc"
