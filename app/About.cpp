/*
 * Builds the About dialog and the splash window. The dialog is fixed-width and shows the logo, the
 * bold product title, clickable home page and e-mail links, the version and a Close button. The
 * splash is a borderless window centred on the primary screen. Both windows take the same logo
 * image, which is loaded from the resources on first use and kept for the rest of the program's
 * life.
 */
#include "app/About.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Defines.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/controls/GraphicsGPImage.h"

namespace app {
namespace {

// The function-local static is initialised on the first call only, so the resource is read once no
// matter how many windows ask for it. The pointer returned stays valid until the program exits.
const QImage* Logo() {
    static const QImage logo = LoadResourceImage(QStringLiteral("Logo.png"));
    return &logo;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About \"%1\"").arg(ProductTitle()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* imgLogo = new TGraphicsGPImage(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->SetImage(Logo());
    imgLogo->setFixedHeight(140);
    layout->addWidget(imgLogo);
    auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(ProductTitle()), this);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    // The contact links open in the user's programs.
    auto* links = new QLabel(this);
    links->setObjectName(QStringLiteral("lblLinks"));
    links->setTextFormat(Qt::RichText);
    links->setWordWrap(true);
    // The home page address fills both the link's target and its text, because %1 appears twice.
    // The e-mail link's target is the full contact address. Its text drops everything up to and
    // including the first colon, so "scheme:name" shows as "name". With no colon, indexOf gives -1
    // and mid(0) keeps the whole string.
    links->setText(tr("Home page: <a href=\"%1\">%1</a><br>E-mail: <a href=\"%2\">%3</a>")
                       .arg(HomePageAddress().toHtmlEscaped(), ContactAddress().toHtmlEscaped(),
                            ContactAddress().mid(ContactAddress().indexOf(QLatin1Char(':')) + 1)
                                .toHtmlEscaped()));
    // A rich-text label does not follow links by itself. This handler hands each activated link to
    // the desktop's default program for its scheme.
    connect(links, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    layout->addWidget(links);
    layout->addSpacing(8);
    auto* lblVersion = new QLabel(tr("Version:") + FormatFileVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(lblVersion);
    layout->addSpacing(2);
    auto* btnClose = new QPushButton(tr("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // As the default button, Close is pressed by Return anywhere in the dialog, which accepts and
    // ends it.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    // Only the width is fixed. The height follows the layout, and the word-wrapped links label
    // breaks long addresses instead of widening the dialog.
    setFixedWidth(360);
}

TfrmFlash::TfrmFlash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmFlash"));
    setFixedSize(498, 360);
    auto* layout = new QVBoxLayout(this);
    auto* imgLogo = new TGraphicsGPImage(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->SetImage(Logo());
    layout->addWidget(imgLogo, 1);
    auto* lblName = new QLabel(ProductTitle(), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    QFont big = lblName->font();
    // The name is drawn at twice the label's default point size, in bold.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    lblName->setFont(big);
    lblName->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblName);
    auto* lblVersion = new QLabel(tr("Version:") + FormatFileVersion(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblVersion);
    // Without auto-fill, the frameless top-level window would not paint its palette background
    // behind the children.
    setAutoFillBackground(true);
    // If no primary screen is reported, the window stays where the system places it. Otherwise its
    // centre is put on the screen's centre. For a 1920x1080 screen at the origin, the screen
    // centre is (959,539) and the window's rect centre is (248,179), so the top-left corner lands
    // at (711,360).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

}  // namespace app
