/*
 * The conversion settings panel, kept in step with the current task record. OnTaskInfoChang copies
 * the record into the widgets; the widgets' signals write back into it through SetTaskWord, since
 * the player threads read those fields. FChanging stops feedback: programmatic widget updates fire
 * the same signals, and Guarded drops a handler while the flag is set. Output size moves from the
 * resolution list, the spin boxes or the aspect menu into m_Width/m_Height, then to the spins
 * (ShowOutputSize), then to the aspect label, the main window and the preview (OutputSizeChanged).
 * The buttons only forward to the main window.
 */
#include "app/Home.h"

#include <QAction>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>
#include <atomic>

#include "app/FormatGroup.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"

namespace app {
namespace {

// Runs `work` with the panel's FChanging set, unless it is set already.
template <typename Work>
void Guarded(bool& changing, Work work) {
    // A nested call, such as a signal fired by a programmatic setValue or setText, is dropped here
    // instead of writing the shown value back into the task.
    if (changing) return;
    changing = true;
    work();
    changing = false;
}

}  // namespace

TfrmHome::TfrmHome(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmHome"));
    auto* layout = new QVBoxLayout(this);

    auto* openRow = new QHBoxLayout;
    btnOpen_ = new TGraphicsButton(this);
    btnOpen_->setObjectName(QStringLiteral("btnOpen"));
    btnOpen_->setText(tr("    Open Local File"));
    btnDownload_ = new TGraphicsButton(this);
    btnDownload_->setObjectName(QStringLiteral("btnDownload"));
    btnDownload_->setText(tr("    Download From Web"));
    for (TGraphicsButton* b : {btnOpen_, btnDownload_}) {
        b->setMinimumHeight(40);
        openRow->addWidget(b);
    }
    layout->addLayout(openRow);

    auto* titleRow = new QHBoxLayout;
    auto* Label3 = new QLabel(tr("Title:"), this);
    edTitle_ = new QLineEdit(this);
    edTitle_->setObjectName(QStringLiteral("edTitle"));
    // 62 matches the 63-unit title buffer of the textChanged handler (62 characters plus
    // terminator), so ToField never cuts what the user typed.
    edTitle_->setMaxLength(62);
    Label3->setBuddy(edTitle_);
    titleRow->addWidget(Label3);
    titleRow->addWidget(edTitle_, 1);
    layout->addLayout(titleRow);

    gbFormat_ = new FormatGroup(tr("Output Formats"), "gbFormat", "Label2", this);
    connect(gbFormat_, &FormatGroup::FormatsChanged, this, &TfrmHome::FormatsChanged);
    layout->addWidget(gbFormat_);

    auto* gbResolution = new QGroupBox(tr("Output Video Resolution"), this);
    gbResolution->setObjectName(QStringLiteral("gbResolution"));
    auto* form = new QGridLayout(gbResolution);
    cmbResolution_ = new QComboBox(gbResolution);
    cmbResolution_->setObjectName(QStringLiteral("cmbResolution"));
    cmbResolution_->setMaxVisibleItems(20);
    // The list indices match m_Resolution: 0 "Original" (trim size), 1..8 the pairs of
    // kResolutions, 9 "Custom ..." (spin boxes).
    FillResolutionList(cmbResolution_);
    spWidth_ = new QSpinBox(gbResolution);
    spWidth_->setObjectName(QStringLiteral("spWidth"));
    spHeight_ = new QSpinBox(gbResolution);
    spHeight_->setObjectName(QStringLiteral("spHeight"));
    for (QSpinBox* s : {spWidth_, spHeight_}) {
        // 0 until a movie is loaded; then 16..2048 in steps of 16.
        s->setRange(0, 2048);
        s->setSingleStep(16);
        s->setValue(0);
        // Either box writes both box values into the task, whichever one changed.
        connect(s, &QSpinBox::valueChanged, this, [this] { SizeChanged(); });
    }
    lblAspect_ = new QLabel(gbResolution);
    lblAspect_->setObjectName(QStringLiteral("lblAspect"));
    lblAspect_->setTextFormat(Qt::RichText);
    lblAspect_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblAspect_, &QLabel::linkActivated, this, [this] { lblAspectLinkClick(); });
    cmbFrameRate_ = new QComboBox(gbResolution);
    cmbFrameRate_->setObjectName(QStringLiteral("cmbFrameRate"));
    // Index i is stored as m_FrameRate i + 1, so "10fps" is 1 and "25fps" is 4; OnTaskInfoChang
    // maps it back.
    cmbFrameRate_->addItems({tr("10fps"), tr("12.5fps"), tr("20fps"), tr("25fps")});
    auto addRow = [&](int row, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, gbResolution);
        label->setBuddy(field);
        form->addWidget(label, row, 0);
        form->addWidget(field, row, 1);
    };
    addRow(0, tr("Resolution:"), cmbResolution_);
    addRow(1, tr("Width:"), spWidth_);
    addRow(2, tr("Height:"), spHeight_);
    // The aspect label spans the Width and Height rows, in the column beside the boxes.
    form->addWidget(lblAspect_, 1, 2, 2, 1);
    // Room for the widest ratio the sizes give, so that it is never cut.
    lblAspect_->setMinimumWidth(
        lblAspect_->fontMetrics().horizontalAdvance(QStringLiteral("000:000")));
    addRow(3, tr("Frame Rate:"), cmbFrameRate_);
    form->setColumnStretch(1, 1);
    layout->addWidget(gbResolution);
    connect(cmbResolution_, &QComboBox::currentIndexChanged, this,
            [this] { cmbResolutionChange(); });
    connect(cmbFrameRate_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded(FChanging, [&] {
            // Index -1, which a cleared list reports, writes nothing.
            if (TaskInfo* task = CurrentTask(); task && index >= 0)
                SetTaskWord(task->m_FrameRate, index + 1);
        });
    });
    connect(edTitle_, &QLineEdit::textChanged, this, [this](const QString& text) {
        Guarded(FChanging, [&] {
            TaskInfo* task = CurrentTask();
            if (!task) return;
            // The title field keeps 62 characters.
            char16_t title[63];
            ToField(title, text);
            // The record gets the already cut and terminated buffer; only then is the engine's
            // history title refreshed.
            std::copy(std::begin(title), std::end(title), task->m_Title);
            Low().UpdateHistoryTitle();
        });
    });

    PopupMenu1_ = new QMenu(this);
    // 4:3 in units of 64 x 48 and 16:9 in units of 256 x 144; both units are multiples of 16, and
    // step = unit width - 1 makes ApplyAspect round the width up to a whole unit.
    Aspect4x3_ = PopupMenu1_->addAction(tr("4:3"), this, [this] { ApplyAspect(64, 48, 63); });
    Aspect4x3_->setObjectName(QStringLiteral("Aspect4x3"));
    Aspect16x9_ = PopupMenu1_->addAction(tr("16:9"), this, [this] { ApplyAspect(256, 144, 255); });
    Aspect16x9_->setObjectName(QStringLiteral("Aspect16x9"));
    // Checkable so that PopupAspectMenu can check the ratio the size already has.
    for (QAction* a : {Aspect4x3_, Aspect16x9_}) a->setCheckable(true);

    btnEdit_ = new QCommandLinkButton(
        tr("Edit Video"), tr("Trim, Brightness,Contrast,Hue,Saturation,Rotate,Flip."), this);
    btnEdit_->setObjectName(QStringLiteral("btnEdit"));
    // Disabled here instead of in the loop below; OnTaskInfoChang enables it with the others.
    btnEdit_->setEnabled(false);
    connect(btnEdit_, &QPushButton::clicked, this, [] {
        // Switches the main window to its control 1; "Business" below switches to control 2.
        if (TfrmMain* main = MainWindow()) main->SetCurrentControl(1);
    });
    layout->addWidget(btnEdit_);
    btnWater_ = new QCommandLinkButton(tr("Business"), tr("Watermak && Advertisement"), this);
    btnWater_->setObjectName(QStringLiteral("btnWater"));
    connect(btnWater_, &QPushButton::clicked, this, [] {
        if (TfrmMain* main = MainWindow()) main->SetCurrentControl(2);
    });
    layout->addWidget(btnWater_);

    layout->addStretch(1);
    btnStart_ = new TGraphicsButton(this);
    btnStart_->setObjectName(QStringLiteral("btnStart"));
    btnStart_->setText(tr("    Start"));
    QFont big = btnStart_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    btnStart_->setFont(big);
    btnStart_->setMinimumHeight(48);
    layout->addWidget(btnStart_);

    // The pictures come from the shared store, so LoadSharedImages must have run before the panel
    // is built, or the buttons get empty pictures.
    btnOpen_->SetImage(SharedImage("OpenFile.png"));
    btnDownload_->SetImage(SharedImage("Download.png"));
    btnStart_->SetImage(SharedImage("Start.png"));
    connect(btnOpen_, &QPushButton::clicked, this, [] {
        if (TfrmMain* main = MainWindow()) main->LoadFileFromLocal();
    });
    connect(btnDownload_, &QPushButton::clicked, this, [] {
        if (TfrmMain* main = MainWindow()) main->DonwloadFileFromWeb();
    });
    connect(btnStart_, &QPushButton::clicked, this, [] {
        if (TfrmMain* main = MainWindow()) main->Start();
    });

    // Nothing but the open buttons works before a movie is loaded.
    for (QWidget* w : std::initializer_list<QWidget*>{edTitle_, cmbResolution_, spWidth_, spHeight_,
                                                      cmbFrameRate_, btnStart_, btnWater_}) {
        w->setEnabled(false);
    }
    // Format choice stays off until OnTaskInfoChang enables it.
    gbFormat_->SetChoiceEnabled(false);
    lblAspect_->clear();
}

// Sets FChanging directly, so every setText and setCurrentIndex below fills a widget without
// writing back into the record. Without a current task nothing changes and the panel stays
// disabled.
void TfrmHome::OnTaskInfoChang() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    FChanging = true;
    edTitle_->setEnabled(true);
    edTitle_->setText(FromField(task->m_Title));
    gbFormat_->SetChoiceEnabled(true);
    gbFormat_->ShowFormats(task->m_bWebM != 0, task->m_bMP4 != 0, task->m_bOgg != 0);
    cmbResolution_->setEnabled(true);
    // Runs before the selection below so that item 0 already has its trimmed or untrimmed text; it
    // saves and restores FChanging, so the flag set above stays on.
    CheckTrimed();
    // The clamp keeps a stored value outside 0..9 from selecting nothing; e.g. 12 selects "Custom
    // ...", while the record keeps 12 because the guard blocks the write.
    cmbResolution_->setCurrentIndex(std::clamp(task->m_Resolution, 0, 9));
    // The 0 shown before a load is allowed only until now; from here on the boxes range over
    // 16..2048.
    spWidth_->setMinimum(16);
    spHeight_->setMinimum(16);
    ShowOutputSize();
    const bool custom = task->m_Resolution == 9;
    spWidth_->setEnabled(custom);
    spHeight_->setEnabled(custom);
    // The ratio is a clickable link only for "Custom ...", the one choice whose size the user can
    // change.
    lblAspect_->setText(FormatAspect(task->m_Width, task->m_Height, custom));
    cmbFrameRate_->setEnabled(true);
    // m_FrameRate 1..4 becomes index 0..3; e.g. a stored 0 selects index 0 ("10fps").
    cmbFrameRate_->setCurrentIndex(std::clamp(task->m_FrameRate - 1, 0, 3));
    btnStart_->setEnabled(true);
    btnEdit_->setEnabled(true);
    btnWater_->setEnabled(true);
    FChanging = false;
}

// Keeps the caller's FChanging value, so it can run inside a guarded handler without clearing the
// flag early. It selects item 0 without writing m_Resolution, and the ratio is plain text because
// "Original" is not editable.
void TfrmHome::ShowOriginalResolution() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    const bool was = FChanging;
    FChanging = true;
    cmbResolution_->setCurrentIndex(0);
    ShowOutputSize();
    lblAspect_->setText(FormatAspect(task->m_Width, task->m_Height, false));
    FChanging = was;
}

// Not guarded: the textChanged handler stores the title in the record unless FChanging is already
// set, in which case the text is only shown.
void TfrmHome::SetTitle(const QString& title) {
    edTitle_->setText(title);
}

void TfrmHome::CheckTrimed() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // E.g. source 640 x 480 with trim (0, 0, 640, 480) is untrimmed; trim (8, 0, 624, 480) is
    // trimmed.
    const bool trimmed = task->m_TrimLeft != 0 || task->m_TrimTop != 0 ||
                         task->m_TrimWidth != task->m_SrcWidth ||
                         task->m_TrimHeight != task->m_SrcHeight;
    const bool was = FChanging;
    FChanging = true;
    cmbResolution_->setItemText(0, trimmed ? tr("Original(Trimed)") : tr("Original"));
    // Re-selects the stored choice with the flag set, so nothing is written back.
    cmbResolution_->setCurrentIndex(std::clamp(task->m_Resolution, 0, 9));
    FChanging = was;
}

void TfrmHome::FormatsChanged(bool webm, bool mp4, bool ogg) {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        // True is stored as -1 and false as 0; OnTaskInfoChang reads any non-zero value as true.
        SetTaskWord(task->m_bWebM, webm ? -1 : 0);
        SetTaskWord(task->m_bMP4, mp4 ? -1 : 0);
        SetTaskWord(task->m_bOgg, ogg ? -1 : 0);
    });
}

// Needs a current task; each caller has checked it and holds FChanging, so the boxes' valueChanged
// does not write the values back. setValue clamps to the boxes' range, so a stored width over 2048
// shows as 2048 while the record keeps its own value.
void TfrmHome::ShowOutputSize() {
    TaskInfo* task = CurrentTask();
    spWidth_->setValue(task->m_Width);
    spHeight_->setValue(task->m_Height);
}

void TfrmHome::OutputSizeChanged() {
    TaskInfo* task = CurrentTask();
    // The ratio is a link only for choice 9; afterwards the main window hears of the new size and
    // the engine redraws the preview.
    lblAspect_->setText(FormatAspect(task->m_Width, task->m_Height, task->m_Resolution == 9));
    if (TfrmMain* main = MainWindow()) main->OnVideoSizeChanged();
    Low().RedrawPreview();
}

void TfrmHome::cmbResolutionChange() {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        const int choice = cmbResolution_->currentIndex();
        if (!task || choice < 0) return;
        SetTaskWord(task->m_Resolution, choice);
        if (choice == 0) {
            // "Original" is the trim size rounded up to 16: trim 850 x 478 gives (850 + 15) / 16 *
            // 16 = 864 and 480.
            SetTaskWord(task->m_Width, RoundUp16(task->m_TrimWidth));
            SetTaskWord(task->m_Height, RoundUp16(task->m_TrimHeight));
        } else if (choice <= 8) {
            SetTaskWord(task->m_Width, kResolutions[choice].width);
            SetTaskWord(task->m_Height, kResolutions[choice].height);
        }
        // For "Custom ..." the record keeps its size and the boxes keep their values, now enabled
        // for editing.
        if (choice != 9) ShowOutputSize();
        spWidth_->setEnabled(choice == 9);
        spHeight_->setEnabled(choice == 9);
        OutputSizeChanged();
    });
}

void TfrmHome::SizeChanged() {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        // Typed values are stored as they are; only the arrow steps move by 16.
        SetTaskWord(task->m_Width, spWidth_->value());
        SetTaskWord(task->m_Height, spHeight_->value());
        OutputSizeChanged();
    });
}

void TfrmHome::lblAspectLinkClick() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // The menu checks and disables the ratio the current size already has, so only the other one
    // can be chosen.
    PopupAspectMenu(task->m_Width, task->m_Height, Aspect4x3_, Aspect16x9_, PopupMenu1_,
                    lblAspect_);
}

void TfrmHome::ApplyAspect(int unitWidth, int unitHeight, int step) {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        // Whole units keep both sides multiples of 16 and never make the width smaller.
        const int k = (task->m_Width + step) / unitWidth;
        SetTaskWord(task->m_Width, unitWidth * k);
        SetTaskWord(task->m_Height, unitHeight * k);
        ShowOutputSize();
        OutputSizeChanged();
    });
}

}  // namespace app
