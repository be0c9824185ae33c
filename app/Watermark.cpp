/*
 * Builds the watermark and advertisement panel and keeps its controls and the current task record
 * in step. Each handler writes the record through SetTaskWord or ToField, then tells the engine:
 * WatermarkChanged after a picture, size or transparency change, RedrawPreview after a position
 * change. Values shown from the record are set inside Guarded, so the controls' change signals
 * that follow do not write back or reset alignments. The engine's watermark edit is begun when the
 * panel is shown with a task and ended when it is hidden.
 */
#include "app/Watermark.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/AdvertisementGroup.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"
#include "app/controls/GraphicsGroupRadio.h"

namespace app {
namespace {

// Runs `work` with FChanging set, unless it is set already.
template <typename Work>
void Guarded(bool& changing, Work work) {
    // A change that arrives while another handler is writing is dropped, so setting a spin box
    // from code does not re-enter its own handler.
    if (changing) return;
    changing = true;
    work();
    changing = false;
}

// Left and top have no limit of their own: the watermark may stand partly outside the frame.
constexpr int kFreeCoordinate = 65535;

// Group indexes for the alignment buttons; AlignClick tells the axis from them.
constexpr int kHorizontalGroup = 1;
constexpr int kVerticalGroup = 2;

// The coordinate an alignment code gives in a span of `room` for a side of `size`; `keep` for
// codes that do not place (0 free, 1 is the caller's start).
int32_t AlignedStart(int32_t code, int32_t start, int32_t room, int32_t size, int32_t keep) {
    // Example with room 640 and size 100 from start 0: code 2 gives 270, code 4 gives 540, code 1
    // gives 0.
    switch (code) {
        case 1:
            return start;
        case 2:
            return start + (room - size) / 2;
        case 4:
            return start + room - size;
        default:
            return keep;
    }
}

}  // namespace

// Lays out the return button, the watermark group and the advertisement group, then wires each
// control to its handler.
TfrmWatermark::TfrmWatermark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWatermark"));
    auto* layout = new QVBoxLayout(this);

    btnReturn_ = new TGraphicsButton(tr("    Return"), this);
    btnReturn_->setObjectName(QStringLiteral("btnReturn"));
    btnReturn_->setMinimumHeight(40);
    btnReturn_->SetImage(SharedImage("Return.png"));
    layout->addWidget(btnReturn_);

    // Watermark.
    auto* GroupBox1 = new QGroupBox(tr("Watermark"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    auto label = [](const QString& text, const char* name, QWidget* owner, QWidget* buddy) {
        auto* l = new QLabel(text, owner);
        l->setObjectName(QString::fromLatin1(name));
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    auto spin = [](const char* name, QWidget* owner) {
        auto* s = new QSpinBox(owner);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    edWatermark_ = new QLineEdit(GroupBox1);
    edWatermark_->setObjectName(QStringLiteral("edWatermark"));
    edWatermark_->setReadOnly(true);
    btnAdd_ = MakePictureButton("btnAdd", "AddFile.png", tr("Select Watermark Image"), GroupBox1);
    btnDelete_ = MakePictureButton("btnDelete", "Delete.png", tr("Remove Watermark"), GroupBox1);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(edWatermark_, 1);
    pictureRow->addWidget(btnAdd_);
    pictureRow->addWidget(btnDelete_);
    grid->addWidget(label(tr("Picture:"), "Label1", GroupBox1, edWatermark_), 0, 0);
    grid->addLayout(pictureRow, 0, 1, 1, 3);

    tbTransparency_ = new QSlider(Qt::Horizontal, GroupBox1);
    tbTransparency_->setObjectName(QStringLiteral("tbTransparency"));
    tbTransparency_->setRange(0, 200);
    tbTransparency_->setTickPosition(QSlider::NoTicks);
    grid->addWidget(label(tr("Transparency:"), "lblTransparency", GroupBox1, tbTransparency_), 1,
                    0);
    grid->addWidget(tbTransparency_, 1, 1, 1, 3);

    seLeft_ = spin("seLeft", GroupBox1);
    seTop_ = spin("seTop", GroupBox1);
    seWidth_ = spin("seWidth", GroupBox1);
    seHeight_ = spin("seHeight", GroupBox1);
    // Width and height get their ranges from the output size in FormShow.
    for (QSpinBox* s : {seLeft_, seTop_}) s->setRange(-kFreeCoordinate, kFreeCoordinate);
    grid->addWidget(label(tr("Left:"), "lblLeft", GroupBox1, seLeft_), 2, 0);
    grid->addWidget(seLeft_, 2, 1);
    grid->addWidget(label(tr("Top:"), "lblTop", GroupBox1, seTop_), 2, 2);
    grid->addWidget(seTop_, 2, 3);
    grid->addWidget(label(tr("Width:"), "lblWidth", GroupBox1, seWidth_), 3, 0);
    grid->addWidget(seWidth_, 3, 1);
    grid->addWidget(label(tr("Height:"), "lblHeight", GroupBox1, seHeight_), 3, 2);
    grid->addWidget(seHeight_, 3, 3);
    cbxKeepScale_ = new QCheckBox(tr("Keep aspect ratio"), GroupBox1);
    cbxKeepScale_->setObjectName(QStringLiteral("cbxKeepScale"));
    cbxKeepScale_->setChecked(true);
    grid->addWidget(cbxKeepScale_, 4, 1, 1, 3);

    // Each alignment button may be released again (all up), which AlignClick reads as free
    // placement on that axis.
    auto align = [&](const char* name, const char* image, const QString& hint, int group) {
        auto* b = new TGraphicsGroupRadio(GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->SetImage(SharedImage(image), QString());
        b->setAccessibleName(hint);
        b->SetImageLeft(4);
        b->SetGroupIndex(group);
        b->SetAllowAllUp(true);
        b->setToolTip(hint);
        return b;
    };
    btnLeft_ = align("btnLeft", "graphics-align-left.png", tr("Align to left"), kHorizontalGroup);
    btnCenter_ =
        align("btnCenter", "graphics-align-center.png", tr("Align to center"), kHorizontalGroup);
    btnRight_ =
        align("btnRight", "graphics-align-right.png", tr("Align to right"), kHorizontalGroup);
    btnTop_ = align("btnTop", "graphics-align-top.png", tr("Align to top"), kVerticalGroup);
    btnCenterd_ =
        align("btnCenterd", "graphics-align-centered.png", tr("Align to Center"), kVerticalGroup);
    btnBottom_ =
        align("btnBottom", "graphics-align-bottom.png", tr("Align to bottom"), kVerticalGroup);
    auto* horizontal = new QHBoxLayout;
    for (auto* b : {btnLeft_, btnCenter_, btnRight_}) horizontal->addWidget(b);
    horizontal->addStretch(1);
    auto* vertical = new QHBoxLayout;
    for (auto* b : {btnTop_, btnCenterd_, btnBottom_}) vertical->addWidget(b);
    vertical->addStretch(1);
    grid->addWidget(label(tr("Horizontal:"), "Label8", GroupBox1, nullptr), 5, 0);
    grid->addLayout(horizontal, 5, 1, 1, 3);
    grid->addWidget(label(tr("Vertical:"), "Label3", GroupBox1, nullptr), 6, 0);
    grid->addLayout(vertical, 6, 1, 1, 3);
    lblSizeHint_ = new QLabel(GroupBox1);
    lblSizeHint_->setObjectName(QStringLiteral("lblSizeHint"));
    lblSizeHint_->setWordWrap(true);
    grid->addWidget(lblSizeHint_, 7, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(GroupBox1);

    // Advertisement.
    GroupBox3_ = new AdvertisementGroup(tr("Advertisement"),
                                        {.pictureCaption = tr("Picture:"),
                                         .addButtonName = "btnAddAd",
                                         .size = true,
                                         .sizeWhenComplete = false},
                                        this);
    layout->addWidget(GroupBox3_);
    layout->addStretch(1);

    // Returning shows the main window's first panel.
    connect(btnReturn_, &QPushButton::clicked, this, [] {
        if (TfrmMain* main = MainWindow()) main->SetCurrentControl(0);
    });
    connect(btnAdd_, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete_, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(tbTransparency_, &QSlider::valueChanged, this, [this] { tbTransparencyChange(); });
    connect(seWidth_, &QSpinBox::valueChanged, this, [this] { seWidthChange(); });
    connect(seHeight_, &QSpinBox::valueChanged, this, [this] { seHeightChange(); });
    connect(seLeft_, &QSpinBox::valueChanged, this, [this] { seLeftChange(); });
    connect(seTop_, &QSpinBox::valueChanged, this, [this] { seTopChange(); });
    for (TGraphicsGroupRadio* b :
         {btnLeft_, btnCenter_, btnRight_, btnTop_, btnCenterd_, btnBottom_}) {
        // clicked is sent only by the user, not by setChecked, so the code that sets the buttons
        // from the record does not reach AlignClick.
        connect(b, &QAbstractButton::clicked, this, [this, b](bool down) { AlignClick(b, down); });
    }
    connect(GroupBox3_, &AdvertisementGroup::PictureChosen, this,
            [this](const QString& file) { AddAdvertisement(file); });
    connect(GroupBox3_, &AdvertisementGroup::DeleteClicked, this, [this] { btnDeleteAdClick(); });
    connect(GroupBox3_, &AdvertisementGroup::LinkChanged, this,
            [this](const QString& text) { edAdLinkChange(text); });
    connect(GroupBox3_, &AdvertisementGroup::SizeChanged, this,
            [this](int width, int height) { AdSizeChange(width, height); });

    // Disabled until FormShow reads a task with pictures.
    EnableWatermarkControls(false);
    EnableAdControls(false);
}

void TfrmWatermark::showEvent(QShowEvent* event) {
    // Filled after the base class handles the show, so the record is read each time the panel
    // appears.
    QWidget::showEvent(event);
    FormShow();
}

void TfrmWatermark::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Pairs with BeginWatermarkEdit in FormShow; both happen only with a task.
    if (CurrentTask()) Low().EndWatermarkEdit();
}

void TfrmWatermark::FormShow() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // Every value below goes through the controls' change signals; the guard keeps those handlers
    // from writing the same values back or clearing the alignment.
    Guarded(FChanging, [&] {
        edWatermark_->setText(FromField(task->m_WatermarkFile));
        tbTransparency_->setValue(task->m_WatermarkTransparency);
        AlignButtonsFromRecord();
        // Ranges come before ShowWatermarkRect so the width and height are not clamped by the
        // previous range; a negative output size gives a range of just zero.
        seWidth_->setRange(0, std::max(0, task->m_Width));
        seHeight_->setRange(0, std::max(0, task->m_Height));
        ShowWatermarkRect();
        // A picture path whose first character is zero counts as no watermark; btnDeleteClick
        // clears it that way.
        EnableWatermarkControls(task->m_WatermarkFile[0] != 0);
        Low().BeginWatermarkEdit();
        // The advertisement group is filled from the record the same way; its size range is the
        // output frame.
        GroupBox3_->ShowPicture(FromField(task->m_AdImageFile), task->m_AdImageWidth,
                                task->m_AdImageHeight);
        GroupBox3_->ShowLink(FromField(task->m_AdLink));
        GroupBox3_->SetSizeRange(0, task->m_Width, task->m_Height);
        GroupBox3_->ShowSize(task->m_AdWidth, task->m_AdHeight);
        EnableAdControls(task->m_AdImageFile[0] != 0);
    });
}

// Needs a current task; both callers check it first.
void TfrmWatermark::ShowWatermarkRect() {
    TaskInfo* task = CurrentTask();
    seLeft_->setValue(task->m_WatermarkLeft);
    seTop_->setValue(task->m_WatermarkTop);
    seWidth_->setValue(task->m_WatermarkWidth);
    seHeight_->setValue(task->m_WatermarkHeight);
}

void TfrmWatermark::EnableWatermarkControls(bool on) {
    // The add button and the path edit are not in the list, so a picture can be chosen while the
    // rest is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnDelete_, tbTransparency_, seLeft_, seTop_, seWidth_, seHeight_, cbxKeepScale_,
             btnLeft_, btnCenter_, btnRight_, btnTop_, btnCenterd_, btnBottom_}) {
        w->setEnabled(on);
    }
    TaskInfo* task = CurrentTask();
    if (on && task) {
        lblSizeHint_->setText(tr("Video output size:%1*%2, Watermark image size:%3*%4")
                                  .arg(task->m_Width)
                                  .arg(task->m_Height)
                                  .arg(task->m_WatermarkImageWidth)
                                  .arg(task->m_WatermarkImageHeight));
    } else {
        lblSizeHint_->clear();
    }
}

void TfrmWatermark::EnableAdControls(bool on) {
    const TaskInfo* task = CurrentTask();
    // Without a task the group is disabled and given a zero frame size.
    GroupBox3_->EnableControls(on && task, task ? task->m_Width : 0, task ? task->m_Height : 0);
}

void TfrmWatermark::AlignButtonsFromRecord() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // Codes 1, 2 and 4 are start, centre and end; any other value (0 after a drag or a typed
    // coordinate) leaves the group all up.
    const int32_t h = task->m_WatermarkHAlign, v = task->m_WatermarkVAlign;
    // Ups first: a button going down takes its group's others up anyway.
    btnLeft_->setChecked(h == 1);
    btnCenter_->setChecked(h == 2);
    btnRight_->setChecked(h == 4);
    btnTop_->setChecked(v == 1);
    btnCenterd_->setChecked(v == 2);
    btnBottom_->setChecked(v == 4);
}

void TfrmWatermark::RealignWatermark() {
    TaskInfo* task = CurrentTask();
    if (!task || task->m_WatermarkFile[0] == 0) return;
    const int32_t h = task->m_WatermarkHAlign, v = task->m_WatermarkVAlign;
    // Only centre and end depend on the frame size; a start-aligned watermark stays at 0. Example:
    // frame width 640 grown to 800, watermark width 100, right aligned: left goes from 540 to 700.
    if (h == 2 || h == 4) {
        SetTaskWord(task->m_WatermarkLeft, AlignedStart(h, 0, task->m_Width, task->m_WatermarkWidth,
                                                        task->m_WatermarkLeft));
        // Callers hold FChanging, so this setValue does not reach seLeftChange, which would clear
        // the alignment just kept.
        seLeft_->setValue(task->m_WatermarkLeft);
    }
    if (v == 2 || v == 4) {
        SetTaskWord(
            task->m_WatermarkTop,
            AlignedStart(v, 0, task->m_Height, task->m_WatermarkHeight, task->m_WatermarkTop));
        seTop_->setValue(task->m_WatermarkTop);
    }
}

void TfrmWatermark::RefitAdvertisement() {
    TaskInfo* task = CurrentTask();
    if (!task || task->m_AdImageFile[0] == 0) return;
    SizePair size{task->m_AdImageWidth, task->m_AdImageHeight};
    // A picture smaller than the frame on both sides keeps its own size; otherwise it goes through
    // FitPicture with the frame size.
    if (!(task->m_AdImageWidth < task->m_Width && task->m_AdImageHeight < task->m_Height)) {
        size =
            FitPicture(task->m_AdImageWidth, task->m_AdImageHeight, task->m_Width, task->m_Height);
    }
    // Only the record changes here; the group's spin boxes are not set.
    SetTaskWord(task->m_AdWidth, size.width);
    SetTaskWord(task->m_AdHeight, size.height);
}

void TfrmWatermark::OnVideoSizeChanged() {
    Guarded(FChanging, [&] {
        RealignWatermark();
        // The advertisement is refitted from its stored picture size, so a size the user typed is
        // replaced.
        RefitAdvertisement();
    });
}

void TfrmWatermark::OnWatermakPosChanged() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        // A drag ends any alignment on both axes; the buttons then come up and the spin boxes show
        // the task's new position without their handlers running.
        SetTaskWord(task->m_WatermarkHAlign, 0);
        SetTaskWord(task->m_WatermarkVAlign, 0);
        AlignButtonsFromRecord();
        seLeft_->setValue(task->m_WatermarkLeft);
        seTop_->setValue(task->m_WatermarkTop);
    });
}

void TfrmWatermark::btnAddClick() {
    if (FChanging) return;
    const QString file = QFileDialog::getOpenFileName(this, tr("Select Watermark Picture"),
                                                      QString(), ImageFilter());
    // An empty name means the dialog was cancelled.
    if (!file.isEmpty()) AddWatermark(file);
}

bool TfrmWatermark::AddWatermark(const QString& file) {
    TaskInfo* task = CurrentTask();
    if (!task || FChanging) return false;
    int width = 0, height = 0;
    // AcceptPicture is given the capacity of m_WatermarkFile and fills in the picture's size; on
    // false the record and controls are left as they were.
    if (!AcceptPicture(this, file, std::size(task->m_WatermarkFile), &width, &height)) {
        return false;
    }
    Guarded(FChanging, [&] {
        edWatermark_->setText(file);
        ToField(task->m_WatermarkFile, file);
        SetTaskWord(task->m_WatermarkImageWidth, width);
        SetTaskWord(task->m_WatermarkImageHeight, height);
        // The shown size starts as the picture fitted to the output frame, while its own size is
        // kept for "Keep aspect ratio".
        const SizePair size = FitPicture(width, height, task->m_Width, task->m_Height);
        SetTaskWord(task->m_WatermarkWidth, size.width);
        SetTaskWord(task->m_WatermarkHeight, size.height);
        const Settings* settings = CurrentSettings();
        // New pictures take their alignment from the settings, or none without settings.
        const int32_t h = settings ? settings->m_WatermarkHAlign : 0;
        const int32_t v = settings ? settings->m_WatermarkVAlign : 0;
        SetTaskWord(task->m_WatermarkHAlign, h);
        SetTaskWord(task->m_WatermarkVAlign, v);
        // Example: frame 640*480, fitted size 200*100, settings right and top: left 440, top 0.
        // With no alignment the old position is kept.
        SetTaskWord(task->m_WatermarkLeft,
                    AlignedStart(h, 0, task->m_Width, size.width, task->m_WatermarkLeft));
        SetTaskWord(task->m_WatermarkTop,
                    AlignedStart(v, 0, task->m_Height, size.height, task->m_WatermarkTop));
        AlignButtonsFromRecord();
        ShowWatermarkRect();
    });
    // Outside the guard, after the record is complete, so the size hint shows the new picture's
    // size.
    EnableWatermarkControls(true);
    Low().WatermarkChanged();
    return true;
}

void TfrmWatermark::btnDeleteClick() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        btnDelete_->setEnabled(false);
        // Only the path is cleared; size, position and alignment stay in the record until the next
        // picture overwrites them.
        task->m_WatermarkFile[0] = 0;
        edWatermark_->clear();
        EnableWatermarkControls(false);
        Low().WatermarkChanged();
    });
}

void TfrmWatermark::tbTransparencyChange() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        // The slider runs 0 to 200 and its value is stored as it is.
        SetTaskWord(task->m_WatermarkTransparency, tbTransparency_->value());
        Low().WatermarkChanged();
    });
}

void TfrmWatermark::seWidthChange() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        SetTaskWord(task->m_WatermarkWidth, seWidth_->value());
        // With the aspect kept, the height follows from the picture's own proportions through
        // KeptSide; a zero picture width skips this.
        if (cbxKeepScale_->isChecked() && task->m_WatermarkImageWidth > 0) {
            SetTaskWord(task->m_WatermarkHeight,
                        KeptSide(task->m_WatermarkWidth, task->m_WatermarkImageWidth,
                                 task->m_WatermarkImageHeight));
            // Inside the guard, so seHeightChange does not run and change the width back.
            seHeight_->setValue(task->m_WatermarkHeight);
        }
        // A centred or end-aligned watermark moves to stay centred or at its edge with the new
        // size.
        RealignWatermark();
        Low().WatermarkChanged();
    });
}

void TfrmWatermark::seHeightChange() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        SetTaskWord(task->m_WatermarkHeight, seHeight_->value());
        // Mirror of seWidthChange with the sides swapped.
        if (cbxKeepScale_->isChecked() && task->m_WatermarkImageHeight > 0) {
            SetTaskWord(task->m_WatermarkWidth,
                        KeptSide(task->m_WatermarkHeight, task->m_WatermarkImageHeight,
                                 task->m_WatermarkImageWidth));
            seWidth_->setValue(task->m_WatermarkWidth);
        }
        RealignWatermark();
        Low().WatermarkChanged();
    });
}

void TfrmWatermark::seLeftChange() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        SetTaskWord(task->m_WatermarkLeft, seLeft_->value());
        // Typing a coordinate makes the watermark free on that axis; only the preview needs a
        // redraw since the picture itself is unchanged.
        SetTaskWord(task->m_WatermarkHAlign, 0);
        for (auto* b : {btnLeft_, btnCenter_, btnRight_}) b->setChecked(false);
        Low().RedrawPreview();
    });
}

void TfrmWatermark::seTopChange() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        SetTaskWord(task->m_WatermarkTop, seTop_->value());
        // Same as seLeftChange for the vertical axis.
        SetTaskWord(task->m_WatermarkVAlign, 0);
        for (auto* b : {btnTop_, btnCenterd_, btnBottom_}) b->setChecked(false);
        Low().RedrawPreview();
    });
}

void TfrmWatermark::AlignClick(TGraphicsGroupRadio* button, bool down) {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        const bool horizontal = button->GroupIndex() == kHorizontalGroup;
        // With AllowAllUp a click can release the button; down is false then.
        if (!down) {
            // Released: the watermark stays where it is, free on that axis.
            SetTaskWord(horizontal ? task->m_WatermarkHAlign : task->m_WatermarkVAlign, 0);
            // Leaves only the lambda; Guarded still clears FChanging.
            return;
        }
        // The buttons place the watermark inside the output frame, the frame its position is
        // kept in.
        const int32_t code = (button == btnLeft_ || button == btnTop_)         ? 1
                             : (button == btnCenter_ || button == btnCenterd_) ? 2
                                                                               : 4;
        if (horizontal) {
            SetTaskWord(task->m_WatermarkHAlign, code);
            SetTaskWord(task->m_WatermarkLeft,
                        AlignedStart(code, 0, task->m_Width, task->m_WatermarkWidth,
                                     task->m_WatermarkLeft));
            seLeft_->setValue(task->m_WatermarkLeft);
        } else {
            SetTaskWord(task->m_WatermarkVAlign, code);
            SetTaskWord(task->m_WatermarkTop,
                        AlignedStart(code, 0, task->m_Height, task->m_WatermarkHeight,
                                     task->m_WatermarkTop));
            seTop_->setValue(task->m_WatermarkTop);
        }
        // The position changed, not the picture, so only the preview is redrawn.
        Low().RedrawPreview();
    });
}

bool TfrmWatermark::AddAdvertisement(const QString& file) {
    TaskInfo* task = CurrentTask();
    if (!task || FChanging) return false;
    int width = 0, height = 0;
    // Same checks as AddWatermark, against the capacity of m_AdImageFile.
    if (!AcceptPicture(this, file, std::size(task->m_AdImageFile), &width, &height)) return false;
    Guarded(FChanging, [&] {
        GroupBox3_->ShowPicture(file, width, height);
        ToField(task->m_AdImageFile, file);
        SetTaskWord(task->m_AdImageWidth, width);
        SetTaskWord(task->m_AdImageHeight, height);
        // The advertisement's shown size starts as the picture fitted to the output frame.
        const SizePair size = FitPicture(width, height, task->m_Width, task->m_Height);
        SetTaskWord(task->m_AdWidth, size.width);
        SetTaskWord(task->m_AdHeight, size.height);
        // The range is set before the size so ShowSize is not clamped to an earlier range.
        GroupBox3_->SetSizeRange(0, task->m_Width, task->m_Height);
        GroupBox3_->ShowSize(size.width, size.height);
    });
    EnableAdControls(true);
    return true;
}

void TfrmWatermark::btnDeleteAdClick() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    Guarded(FChanging, [&] {
        // Clears the path only, as for the watermark; nothing is sent to the engine.
        task->m_AdImageFile[0] = 0;
        GroupBox3_->ShowPicture(QString(), 0, 0);
        EnableAdControls(false);
    });
}

void TfrmWatermark::edAdLinkChange(const QString& text) {
    TaskInfo* task = CurrentTask();
    // Skipped while FormShow shows the stored link, so showing it does not write it back.
    if (FChanging || !task) return;
    // The field keeps 1023 characters and its terminator.
    ToField(task->m_AdLink, text);
}

void TfrmWatermark::AdSizeChange(int width, int height) {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // The group already matched the other side when the aspect is kept; both values are stored as
    // given.
    Guarded(FChanging, [&] {
        SetTaskWord(task->m_AdWidth, width);
        SetTaskWord(task->m_AdHeight, height);
    });
}

}  // namespace app
