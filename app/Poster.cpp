/*
 * Runs the capture-and-poster dialog and the engine calls behind it. The paths come from Low():
 * the grab file for the captured page and the current poster path for the poster page.
 * btnPosterClick and MakeGrabThePoster point the engine back at its own poster file and overwrite
 * that file with the grab. ChangePoster only redirects the poster path to the chosen picture. The
 * constructor pins OwnPosterPath before either can run, and saving converts a page's source file
 * with the engine, picking the format from the file's extension.
 */
#include "app/Poster.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "app/Functions.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsGPImage.h"
#include "mervane/Records.h"

namespace app {
namespace {

// The poster file the engine made for this process. The path buffer may later point at a picture
// the user chose; the grab is only ever copied over the engine's own file.
const QString& OwnPosterPath() {
    // Read once per process and cached, so later changes to the engine's poster path do not alter
    // it.
    static const QString path = QString::fromStdU16String(Low().GetPosterImagePath());
    return path;
}

// Read fresh from the engine on each call.
QString GrabPath() { return QString::fromStdU16String(Low().GetGrabImagePath()); }

}  // namespace

void MakeGrabThePoster() {
    const QString poster = OwnPosterPath();
    const QString grab = GrabPath();
    // The poster path is set back to the engine's own file before that file is overwritten.
    Low().SetImagePaths(grab.toStdU16String().c_str(), poster.toStdU16String().c_str());
    // QFile::copy does not overwrite an existing file, so the old poster is removed first.
    QFile::remove(poster);
    QFile::copy(grab, poster);
}

// The five types stay in the same order as the suffixes in SaveAsClick, which matches a filter by
// its position.
QString TfrmPoster::SaveFilter() {
    return tr("Bitmap (*.bmp);;JPEG Image File (*.jpg);;Portable Network Graphics (*.png);;"
              "TIFF Images (*.tif);;GIF Image (*.gif)");
}

TfrmPoster::TfrmPoster(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPoster"));
    setWindowTitle(tr("Capture Image & Poster"));
    // The first call pins the engine's own poster path before ChangePoster can redirect it.
    OwnPosterPath();
    auto* layout = new QVBoxLayout(this);
    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1_);

    // Each page has a bordered picture above a button row. The row's leading stretch pushes the
    // buttons to the right.
    auto makePage = [this](const char* name, const QString& caption, TGraphicsGPImage*& image,
                           const char* imageName, QHBoxLayout*& buttons) {
        auto* sheet = new QWidget(PageControl1_);
        sheet->setObjectName(QString::fromLatin1(name));
        auto* column = new QVBoxLayout(sheet);
        image = new TGraphicsGPImage(sheet);
        image->setObjectName(QString::fromLatin1(imageName));
        image->SetBoder(true);
        column->addWidget(image, 1);
        buttons = new QHBoxLayout;
        buttons->addStretch(1);
        column->addLayout(buttons);
        PageControl1_->addTab(sheet, caption);
    };
    auto addButton = [](QHBoxLayout* row, const QString& caption, const char* name) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, a focused button does not become the dialog's default for Enter.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    QHBoxLayout* captured = nullptr;
    QHBoxLayout* poster = nullptr;
    makePage("TabSheet1", tr("Captured"), Image1_, "Image1", captured);
    makePage("Poster", tr("Poster"), Image2_, "Image2", poster);
    btnPoster_ = addButton(captured, tr("As Poster"), "btnPoster");
    QPushButton* btnSaveCaptured = addButton(captured, tr("Save As"), "btnSaveCaptured");
    QPushButton* btnClose = addButton(captured, tr("&Close"), "btnClose");
    QPushButton* btnChange = addButton(poster, tr("Chang ..."), "btnChange");
    QPushButton* btnSavePoster = addButton(poster, tr("Save As"), "btnSavePoster");
    QPushButton* btnClose2 = addButton(poster, tr("&Close"), "btnClose2");
    connect(btnPoster_, &QPushButton::clicked, this, [this] { btnPosterClick(); });
    connect(btnSaveCaptured, &QPushButton::clicked, this, [this] { SaveAsClick(0); });
    connect(btnChange, &QPushButton::clicked, this, [this] { btnChangeClick(); });
    connect(btnSavePoster, &QPushButton::clicked, this, [this] { SaveAsClick(1); });
    for (QPushButton* close : {btnClose, btnClose2}) {
        // Both Close buttons reject. Nothing is undone, since each action has already gone to the
        // engine.
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    }
    resize(793, 567);

    // FormCreate.
    PageControl1_->setCurrentIndex(0);
    captureFile_ = GrabPath();
    // The poster page starts from the engine's current poster path, which may be a picture chosen
    // earlier. A file that fails to load leaves a null image.
    posterFile_ = QString::fromStdU16String(Low().GetPosterImagePath());
    FImageCapture.load(captureFile_);
    FImagePoster.load(posterFile_);
    Image1_->SetImage(&FImageCapture);
    Image2_->SetImage(&FImagePoster);
}

// The grab becomes the poster on screen and in the engine. posterFile_ now names the engine's own
// file, which holds the copied grab. The button stays disabled until the dialog is opened again.
void TfrmPoster::btnPosterClick() {
    FImagePoster.load(captureFile_);
    posterFile_ = OwnPosterPath();
    Image2_->SetImage(&FImagePoster);
    MakeGrabThePoster();
    btnPoster_->setEnabled(false);
}

void TfrmPoster::btnChangeClick() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Select Poster Picture ..."),
                                                      QString(), ImageFilter());
    if (!file.isEmpty()) ChangePoster(file);
}

void TfrmPoster::ChangePoster(const QString& file) {
    QImage picture;
    // Both the engine's check and a load into QImage must pass. The shown poster is swapped only
    // after the engine accepts the path, so any refusal leaves the old poster in place.
    if (!IsValidImage(file, nullptr, nullptr) || !picture.load(file)) {
        ShowError(this, tr("Does not support the file or the file is not a valid image file."));
        return;
    }
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Any nonzero result from SetImagePaths is reported as a path that is too long.
    if (Low().SetImagePaths(GrabPath().toStdU16String().c_str(),
                            absolute.toStdU16String().c_str()) != 0) {
        ShowError(this, tr("The file's path is too long."));
        return;
    }
    FImagePoster = std::move(picture);
    posterFile_ = absolute;
    Image2_->SetImage(&FImagePoster);
}

void TfrmPoster::SaveAsClick(int page) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Zero-initialized with one spare unit, so the folder string is terminated. When
    // GetPicturesFolder fails, the dialog keeps its own starting folder.
    std::array<char16_t, kPathUnits + 1> folder{};
    if (Low().GetPicturesFolder(folder.data()) == 0) {
        dialog.setDirectory(QString::fromUtf16(folder.data()));
    }
    const QStringList filters = SaveFilter().split(QStringLiteral(";;"));
    static const char* const suffixes[] = {"bmp", "jpg", "png", "tif", "gif"};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    // Filter 1 is JPEG, matching the jpg default suffix.
    dialog.selectNameFilter(filters.value(1));
    // A name typed without extension takes the one of the chosen type.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& f) {
        const auto i = filters.indexOf(f);
        // The bound keeps the index inside the five suffixes.
        if (i >= 0 && i < 5) dialog.setDefaultSuffix(QString::fromLatin1(suffixes[i]));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Only the first selected file is saved.
    SavePicture(page, dialog.selectedFiles().first());
}

bool TfrmPoster::SavePicture(int page, const QString& file) {
    // Saves by converting the file each picture was read from, not the QImage held in memory.
    const QString& source = page == 0 ? captureFile_ : posterFile_;
    std::array<uint8_t, 16> encoder{};
    Low().GetImageEncoder(file.toStdU16String().c_str(), encoder.data());
    // When GetImageEncoder leaves the buffer as it was initialized, the extension is refused
    // before any conversion.
    if (encoder == std::array<uint8_t, 16>{}) {
        ShowError(this, tr("Choose one of the offered picture types to save."));
        return false;
    }
    // ConvertPicture returns 0 on success. Any other value is reported as a failed save.
    if (Low().ConvertPicture(source.toStdU16String().c_str(), file.toStdU16String().c_str()) != 0) {
        ShowError(this, tr("Failed to save the picture."));
        return false;
    }
    return true;
}

}  // namespace app
