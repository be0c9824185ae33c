/*
 * Holds free helpers used by several windows. They format aspect ratios, clip times and the
 * version number, fill the resolution list, and percent-encode text. Others build the player
 * status bar and picture buttons. The picture helpers check a file through the engine's reader and
 * scale sizes into a frame.
 */
#include "app/Functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QStatusBar>
#include <numeric>

#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"
#include "mervane/Version.h"

namespace app {

QString FormatAspect(int32_t w, int32_t h, bool link) {
    // A zero side gives an empty text, which also keeps std::gcd away from a zero pair.
    if (w == 0 || h == 0) return {};
    QString text;
    // 854 x 480 reduces to 427:240 by gcd, so it is named 16:9 directly; 1280 x 720 gives 16:9 by
    // reduction.
    if (w == 854 && h == 480) {
        text = QStringLiteral("16:9");
    } else {
        const int32_t g = std::gcd(w, h);
        text = QStringLiteral("%1:%2").arg(w / g).arg(h / g);
    }
    if (link) text = QStringLiteral("<a href=\"aspect\">%1</a>").arg(text);
    return text;
}

void PopupAspectMenu(int32_t w, int32_t h, QAction* aspect4x3, QAction* aspect16x9, QMenu* menu,
                     QLabel* label) {
    // Cross-multiplying avoids division: 640 x 480 gives 1920 == 1920, so it is 4:3. The ratio
    // already in use is checked and disabled.
    const bool is4x3 = w * 3 == h * 4;
    const bool is16x9 = w * 9 == h * 16;
    aspect4x3->setEnabled(!is4x3);
    aspect4x3->setChecked(is4x3);
    aspect16x9->setEnabled(!is16x9);
    aspect16x9->setChecked(is16x9);
    // The menu opens at the label's bottom-left corner.
    menu->popup(label->mapToGlobal(QPoint(0, label->height())));
}

int32_t RoundUp16(int32_t a) {
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 100 becomes 112, and
    // 112 stays 112.
    return (a + 15) & ~15;
}

void FillResolutionList(QComboBox* list) {
    list->clear();
    list->addItem(QCoreApplication::translate("Functions", "Original"));
    // Entries 1 to 8 come from kResolutions[1..8], so combo index i matches kResolutions[i]
    // between "Original" at 0 and "Custom ..." at 9.
    for (int i = 1; i <= 8; ++i) {
        list->addItem(
            QStringLiteral("%1 x %2").arg(kResolutions[i].width).arg(kResolutions[i].height));
    }
    list->addItem(QCoreApplication::translate("Functions", "Custom ..."));
}

QString FormatMinSec(int64_t seconds) {
    // Negative values show as "00:00". Minutes are not wrapped into hours, so 3725 s reads
    // "62:05".
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString FormatFileVersion() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(REELWRIGHT_VERSION_MAJOR)
        .arg(REELWRIGHT_VERSION_MINOR)
        .arg(REELWRIGHT_VERSION_PATCH)
        .arg(REELWRIGHT_VERSION_BUILD);
}

QString PercentEncodeUtf8(const QString& text) {
    QString out;
    // The text works on UTF-8 bytes. ASCII letters and digits pass through unchanged; each other
    // byte becomes "%" plus lowercase hex, so a space becomes "%20".
    for (unsigned char c : text.toUtf8()) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += QLatin1Char(static_cast<char>(c));
        } else {
            out += QLatin1Char('%') + QString::number(c, 16);
        }
    }
    return out;
}

void MakePlayerStatusBar(QMainWindow* window, QLabel* (&panels)[7]) {
    const int widths[7] = {50, 60, 60, 60, 60, 60, 100};
    QStatusBar* bar = window->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 7; ++i) {
        panels[i] = new QLabel(window);
        panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels[i]->setMinimumWidth(widths[i]);
        // Odd panels 1, 3 and 5 carry the captions set below; the even panels are left empty for
        // the caller to fill.
        if (i % 2 == 1) panels[i]->setFrameStyle(QFrame::Panel | QFrame::Raised);
        // Panel 0 stretches on the left; the others are fixed-width permanent widgets on the
        // right.
        if (i == 0) {
            bar->addWidget(panels[i], 1);
        } else {
            panels[i]->setFixedWidth(widths[i]);
            bar->addPermanentWidget(panels[i]);
        }
    }
    panels[1]->setText(QCoreApplication::translate("Functions", "Frame:"));
    panels[3]->setText(QCoreApplication::translate("Functions", "Total:"));
    panels[5]->setText(QCoreApplication::translate("Functions", "Time:"));
}

QString ResourceFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Resource")) +
           QLatin1Char('/');
}

bool IsValidImage(const QString& path, int* width, int* height) {
    // The engine's own reader decides: a picture accepted here is one the recording can draw.
    const std::u16string wide = path.toStdU16String();
    int32_t w = 0, h = 0;
    if (path.isEmpty() || !Low().GetPictureSize(wide.c_str(), &w, &h) || w <= 0 || h <= 0) {
        return false;
    }
    // The outputs are written only on success and may be null.
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

SizePair FitPicture(int32_t w, int32_t h, int32_t frameWidth, int32_t frameHeight) {
    if (w <= 0 || h <= 0) return {0, 0};
    // A picture that already fits is kept at its own size and never enlarged.
    if (frameWidth >= w && frameHeight >= h) return {w, h};
    // 64-bit products: pictures may be up to 32768 pixels a side.
    if (int64_t{frameHeight} * w < int64_t{frameWidth} * h) {
        return {static_cast<int32_t>(int64_t{w} * frameHeight / h), frameHeight};
    }
    return {frameWidth, static_cast<int32_t>(int64_t{frameWidth} * h / w)};
}

int32_t KeptSide(int32_t changed, int32_t pictureChanged, int32_t pictureOther) {
    // Keeps the picture's ratio when one side is edited: a width changed to 400 on a 1600 x 900
    // picture gives a height of 400*900/1600 = 225.
    return static_cast<int32_t>(int64_t{changed} * pictureOther / pictureChanged);
}

QString ImageFilter() {
    // Qt's filter form of the picture pairs: "description (patterns)" joined by ";;".
    return QStringLiteral(
        "All (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff *.ico *.emf *.wmf);;"
        "JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp);;Portable Network Graphics (*.png);;"
        "GIF Image (*.gif);;TIFF Images (*.tif *.tiff);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
        "Metafiles (*.wmf);;All Files (*)");
}

bool AcceptPicture(QWidget* parent, const QString& file, size_t pathUnits, int* width,
                   int* height) {
    // The length first: a path the field would cut names another file.
    if (static_cast<size_t>(file.size()) >= pathUnits) {
        ShowError(parent,
                  QCoreApplication::translate("Functions", "The path of the file is too long."));
        return false;
    }
    if (!IsValidImage(file, width, height)) {
        ShowError(parent, QCoreApplication::translate(
                              "Functions",
                              "Does not support the file or the file is not a valid image file."));
        return false;
    }
    return true;
}

TGraphicsButton* MakePictureButton(const char* name, const char* image, const QString& hint,
                                   QWidget* parent) {
    auto* b = new TGraphicsButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetImage(SharedImage(image));
    b->setToolTip(hint);
    b->setFixedSize(28, 26);
    return b;
}

QString FromField(const char16_t* field) {
    // The field is read as a null-terminated UTF-16 string.
    return QString::fromUtf16(field);
}

}  // namespace app
