#include "app/Defines.h"

#include <QUrl>

#include "app/Functions.h"

namespace app {
namespace {

QString Configured(const char* variable, const QString& fallback) {
    const QByteArray value = qgetenv(variable);
    return value.isEmpty() ? fallback : QString::fromUtf8(value);
}

}  // namespace

QString StartPageAddress() {
    return Configured("REELWRIGHT_START_PAGE",
                      QUrl::fromLocalFile(ResourceFolder() + QStringLiteral("Start.htm")).toString());
}

QString HomePageAddress() {
    return Configured("REELWRIGHT_HOME_PAGE", QStringLiteral("https://reelwright.example/"));
}

QString ContactAddress() {
    return Configured("REELWRIGHT_CONTACT", QStringLiteral("mailto:support@reelwright.example"));
}

QString UpdateCheckAddress() {
    return Configured("REELWRIGHT_UPDATE_URL",
                      QStringLiteral("https://reelwright.example/update/version"));
}

bool UpdateCheckConfigured() {
    const QUrl address(UpdateCheckAddress());
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString CommandAddress(const char* word) {
    // Links to a name that never resolves; the pages never leave for it, the application
    // cancels the navigation and acts on the word.
    return QStringLiteral("https://reelwright.invalid/command/") + QString::fromLatin1(word);
}

}  // namespace app
