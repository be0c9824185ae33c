/*
 * Fills the one LowInterface with the engine's exports and hands it out through Low(). Missing is
 * the failure handler of each bind: the process cannot run without any of them.
 */
#include "app/LowInterface.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "app/Defines.h"

namespace app {
namespace {

LowInterface g_Low;

// The message always goes to stderr; the box appears only when a widget application exists, then
// the process exits with 1.
[[noreturn]] void Missing(const char* name, int ordinal) {
    const QString text = QCoreApplication::translate("LowInterface",
                                                     "The engine does not offer %1 (ordinal %2).")
                             .arg(QString::fromLatin1(name))
                             .arg(ordinal);
    std::fprintf(stderr, "reelwright: %s\n", text.toUtf8().constData());
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, ProductTitle(), text);
    }
    std::exit(1);
}

}  // namespace

void BindEngine() {
#define REELWRIGHT_BIND_EXPORT(name, type) \
    g_Low.name = mervane::BindOrdinal<type>(kOrd##name, #name, &Missing);
    REELWRIGHT_ENGINE_EXPORTS(REELWRIGHT_BIND_EXPORT)
#undef REELWRIGHT_BIND_EXPORT
}

const LowInterface& Low() { return g_Low; }

}  // namespace app
