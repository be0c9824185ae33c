// Shared ground of the application's tests: a private home, the application object made as the
// program makes it, the engine started through the program's own start-up, and message boxes
// answered and recorded instead of waited on.
#pragma once

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "tests/support/TempDir.h"

namespace app_test {

// The child of `root` with this object name; the test program stops when there is none.
template <typename T>
T* Find(QWidget* root, const char* name) {
    T* found = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found) qFatal("no %s", name);
    return found;
}

// The visible top-level window with this object name, or null.
template <typename T>
T* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<T*>(w);
    }
    return nullptr;
}

// Answers every message box that opens with its default (or first) button and keeps its text.
class MessageBoxes : public QObject {
public:
    MessageBoxes() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                // A box made where a finished one lay is a new box: only live ones count.
                handled_.removeAll(nullptr);
                if (std::any_of(handled_.cbegin(), handled_.cend(),
                                [box](const QPointer<QObject>& seen) { return seen == box; })) {
                    continue;
                }
                handled_.append(box);
                texts.append(box->text());
                QAbstractButton* answer = box->defaultButton();
                if (!answer && !box->buttons().isEmpty()) answer = box->buttons().first();
                if (answer) answer->click();
            }
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
    QList<QPointer<QObject>> handled_;
};

// Runs a Qt Test object the way the application starts: shared GL contexts, a private home.
template <typename Test>
int Run(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    testing_support::IsolatedHome home;
    // The update check never leaves the machine: its address is a closed local port.
    qputenv("REELWRIGHT_UPDATE_URL", "http://127.0.0.1:9/version");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Test test;
    // The engine's log takes over standard output and error once it starts: the results go to
    // a copy of the original standard output made now.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.contains(QStringLiteral("-o"))) {
        const int copy = ::dup(1);
        arguments << QStringLiteral("-o") << QStringLiteral("/proc/self/fd/%1,txt").arg(copy);
    }
    return QTest::qExec(&test, arguments);
}

}  // namespace app_test

#define APP_TEST_MAIN(Test) \
    int main(int argc, char** argv) { return app_test::Run<Test>(argc, argv); }
