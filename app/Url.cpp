/*
 * Builds the address dialog and checks its text. OK goes through accept, which turns the typed
 * text into a web address with WebAddress and closes the dialog only when that gives a result,
 * keeping it in address_. Cancel rejects at once. A refused text leaves the dialog open with a
 * warning and the edit focused.
 */
#include "app/Url.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "app/Main.h"

namespace app {

TfrmUrl::TfrmUrl(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUrl"));
    setWindowTitle(tr("Intput web ..."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    edHttp_ = new QLineEdit(QStringLiteral("http://"), this);
    edHttp_->setObjectName(QStringLiteral("edHttp"));
    btnOk_ = new QPushButton(tr("OK"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    // Enter presses OK, which runs the checking accept below.
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(tr("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(edHttp_, 1);
    row->addWidget(btnOk_);
    row->addWidget(btnCancel_);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmUrl::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmUrl::reject);
    resize(467, 74);
    // Centred on the main window.
    if (TfrmMain* main = MainWindow(); main && main->isVisible()) {
        move(main->frameGeometry().center() - rect().center());
    }
    edHttp_->setFocus();
    edHttp_->end(false);
}

QString TfrmUrl::WebAddress(const QString& typed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    // A scheme is letters, digits, "+", "-" and "." before "://"; without one the text is a host.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QRegularExpressionMatch match = scheme.match(text);
    const bool hostWithPort =
        match.hasMatch() && !text.mid(match.capturedLength()).startsWith(QLatin1String("//")) &&
        text.contains(QRegularExpression(QStringLiteral("^[^/:]+:[0-9]+(/|$)")));
    if (!match.hasMatch() || hostWithPort) text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString kind = url.scheme().toLower();
    if (kind != QLatin1String("http") && kind != QLatin1String("https")) return {};
    return url.toString(QUrl::FullyEncoded);
}

void TfrmUrl::accept() {
    const QString address = WebAddress(edHttp_->text());
    if (address.isEmpty()) {
        ShowWarning(this, tr("Please input the address of a web page, beginning with http:// or "
                             "https://."));
        edHttp_->setFocus();
        return;
    }
    address_ = address;
    QDialog::accept();
}

}  // namespace app
