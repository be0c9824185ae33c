/*
 * Keeps the edit panel's controls and the open task's record in step. Each edit either writes the
 * trim box or the brightness and contrast into the task through SetTaskWord and then tells the
 * engine, or it copies the record back into the controls. The shared FChanging flag is what keeps
 * the two directions apart: while it is set, the handlers of the spin boxes and sliders do
 * nothing, so writing a control never echoes back into the task or the engine. Trim editing in the
 * preview is begun and ended only when the panel's own visibility changes.
 */
#include "app/Edit.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Effect.h"
#include "app/Functions.h"
#include "app/Home.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"

namespace app {
namespace {

// Runs `work` with the panel's FChanging set, unless it is set already.
template <typename Work>
void Guarded(bool& changing, Work work) {
    // A call that arrives while the flag is already set is dropped. This is how a setValue made
    // inside `work` keeps its valueChanged handler from running a second time.
    if (changing) return;
    changing = true;
    work();
    changing = false;
}

void EffectsChanged() {
    // The player reloads its effect values from the task record on this message. Callers write the
    // record before sending it.
    Low().SendPlayerMessage(mervane::WM_PLAYER_EFFECTS_CHANGED, 0, 0);
}

}  // namespace

TfrmEdit::TfrmEdit(TfrmHome* home, QWidget* parent) : QWidget(parent), home_(home) {
    setObjectName(QStringLiteral("frmEdit"));
    auto* layout = new QVBoxLayout(this);

    btnReturn_ = new TGraphicsButton(tr("    Return"), this);
    btnReturn_->setObjectName(QStringLiteral("btnReturn"));
    btnReturn_->setToolTip(tr("Close the edit panel"));
    btnReturn_->setMinimumSize(120, 40);
    connect(btnReturn_, &QPushButton::clicked, this, [] {
        // Control 0 of the main window is shown instead of this panel.
        if (TfrmMain* main = MainWindow()) main->SetCurrentControl(0);
    });
    auto* returnRow = new QHBoxLayout;
    returnRow->addWidget(btnReturn_);
    returnRow->addStretch(1);
    layout->addLayout(returnRow);

    // Each reset button is a fixed 28x28 button showing the shared Reset.png image.
    auto makeReset = [this](const char* name, const QString& hint, QWidget* owner) {
        auto* b = new TGraphicsButton(owner);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setFixedSize(28, 28);
        b->SetImage(SharedImage("Reset.png"));
        return b;
    };

    // Brightness and contrast.
    auto* gbAdjust = new QGroupBox(tr("Adjust"), this);
    gbAdjust->setObjectName(QStringLiteral("gbAdjust"));
    auto* adjust = new QGridLayout(gbAdjust);
    auto addSlider = [&](int row, const char* labelName, const QString& caption, const char* name,
                         int minimum, int maximum, TGraphicsButton* reset) {
        auto* label = new QLabel(caption, gbAdjust);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* slider = new QSlider(Qt::Horizontal, gbAdjust);
        slider->setObjectName(QString::fromLatin1(name));
        slider->setRange(minimum, maximum);
        slider->setTickPosition(QSlider::NoTicks);
        label->setBuddy(slider);
        adjust->addWidget(label, row, 0);
        adjust->addWidget(slider, row, 1);
        adjust->addWidget(reset, row, 2);
        // Every slider move stores both sliders through StoreAdjustValues. Moves made while
        // FChanging is set are ignored.
        connect(slider, &QSlider::valueChanged, this,
                [this] { Guarded(FChanging, [this] { StoreAdjustValues(); }); });
        return slider;
    };
    btnResetBrightness_ = makeReset("btnResetBrightness", tr("Reset"), gbAdjust);
    btnResetContrast_ = makeReset("btnResetContrast", tr("Reset"), gbAdjust);
    tbBrightness_ = addSlider(0, "lblBrightness", tr("Brightness:"), "tbBrightness", -100, 100,
                              btnResetBrightness_);
    tbContrast_ =
        addSlider(1, "lblContrast", tr("Contrast:"), "tbContrast", -50, 50, btnResetContrast_);
    adjust->setColumnStretch(1, 1);
    connect(btnResetBrightness_, &QPushButton::clicked, this,
            [this] { ResetAdjust(tbBrightness_, btnResetBrightness_); });
    connect(btnResetContrast_, &QPushButton::clicked, this,
            [this] { ResetAdjust(tbContrast_, btnResetContrast_); });
    btnEffect_ = new QPushButton(tr("More ..."), gbAdjust);
    btnEffect_->setObjectName(QStringLiteral("btnEffect"));
    connect(btnEffect_, &QPushButton::clicked, this, [this] { btnEffectClick(); });
    adjust->addWidget(btnEffect_, 2, 1, 1, 2, Qt::AlignRight);
    layout->addWidget(gbAdjust);

    // The trim rectangle.
    auto* gbTrim = new QGroupBox(tr("Trim"), this);
    gbTrim->setObjectName(QStringLiteral("gbTrim"));
    auto* trim = new QGridLayout(gbTrim);
    auto addSpin = [&](int row, int column, const char* labelName, const QString& caption,
                       const char* name) {
        auto* label = new QLabel(caption, gbTrim);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* spin = new QSpinBox(gbTrim);
        spin->setObjectName(QString::fromLatin1(name));
        // The range stays 0..0 until FormShow sets it from the movie's source size.
        spin->setRange(0, 0);
        label->setBuddy(spin);
        trim->addWidget(label, row, column);
        trim->addWidget(spin, row, column + 1);
        // Values written while FChanging is set are ignored by TrimEdited, so RefreshTrim and
        // FormShow can fill the boxes freely.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] { TrimEdited(spin); });
        return spin;
    };
    spTrimLeft_ = addSpin(0, 0, "Label5", tr("Left:"), "spTrimLeft");
    spTrimTop_ = addSpin(0, 2, "Label6", tr("Top:"), "spTrimTop");
    spTrimWidth_ = addSpin(1, 0, "Label7", tr("Width:"), "spTrimWidth");
    spTrimHeight_ = addSpin(1, 2, "Label9", tr("Height:"), "spTrimHeight");
    trim->setColumnStretch(1, 1);
    trim->setColumnStretch(3, 1);
    lblClipAspect_ = new QLabel(gbTrim);
    lblClipAspect_->setObjectName(QStringLiteral("lblClipAspect"));
    lblClipAspect_->setTextFormat(Qt::RichText);
    lblClipAspect_->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    // Clicking the link in the aspect label opens PopupMenu3_ beside the label.
    connect(lblClipAspect_, &QLabel::linkActivated, this, [this] { lblClipAspectLinkClick(); });
    trim->addWidget(lblClipAspect_, 2, 1);
    auto* Label4 = new QLabel(tr("You can drag the box to trim the video."), gbTrim);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    trim->addWidget(Label4, 3, 0, 1, 4);
    btnTrimReset_ = new TGraphicsButton(tr("    Reset"), gbTrim);
    btnTrimReset_->setObjectName(QStringLiteral("btnTrimReset"));
    btnTrimReset_->setToolTip(tr("Reset trim"));
    btnTrimReset_->SetImage(SharedImage("Reset.png"));
    btnTrimReset_->setMinimumSize(100, 32);
    connect(btnTrimReset_, &QPushButton::clicked, this, [this] { btnTrimResetClick(); });
    trim->addWidget(btnTrimReset_, 4, 2, 1, 2, Qt::AlignRight);
    layout->addWidget(gbTrim);
    layout->addStretch(1);

    PopupMenu3_ = new QMenu(this);
    PopupMenu3_->setObjectName(QStringLiteral("PopupMenu3"));
    ClipAspect4x3_ = PopupMenu3_->addAction(tr("4:3"), this, [this] { ApplyClipAspect(4, 3); });
    ClipAspect4x3_->setObjectName(QStringLiteral("ClipAspect4x3"));
    ClipAspect16x9_ = PopupMenu3_->addAction(tr("16:9"), this, [this] { ApplyClipAspect(16, 9); });
    ClipAspect16x9_->setObjectName(QStringLiteral("ClipAspect16x9"));
    // Being checkable lets PopupAspectMenu mark which ratio the current box already has.
    for (QAction* a : {ClipAspect4x3_, ClipAspect16x9_}) a->setCheckable(true);

    // FormCreate.
    btnReturn_->SetImage(SharedImage("Return.png"));
    // The effects dialog can only be reached where IsVistaOrLater returns nonzero.
    btnEffect_->setVisible(Low().IsVistaOrLater() != 0);
}

void TfrmEdit::setVisible(bool visible) {
    const bool was = shown_;
    QWidget::setVisible(visible);
    // Only the panel's own visibility counts, not its window's: the main window hides while
    // recording and the preview player is gone then.
    shown_ = visible;
    // Only a real change of visibility starts or ends trim editing. A second setVisible(true) does
    // not call BeginTrimEdit again.
    if (visible && !was) FormShow();
    if (!visible && was) FormHide();
}

void TfrmEdit::FormShow() {
    TaskInfo* task = CurrentTask();
    // With no open task the spin boxes keep their old ranges and trim editing is not begun.
    if (!task) return;
    // The flag is set so these setValue calls do not run TrimEdited and write a half-updated box
    // back into the task.
    FChanging = true;
    // The size is clamped to at least 1 so the ranges are never empty. For example, a 640x480
    // source gives Left 0..639, Width 1..640, Top 0..479 and Height 1..480.
    const int w = std::max(task->m_SrcWidth, 1), h = std::max(task->m_SrcHeight, 1);
    spTrimLeft_->setRange(0, w - 1);
    spTrimTop_->setRange(0, h - 1);
    spTrimWidth_->setRange(1, w);
    spTrimHeight_->setRange(1, h);
    spTrimLeft_->setValue(task->m_TrimLeft);
    spTrimTop_->setValue(task->m_TrimTop);
    spTrimWidth_->setValue(task->m_TrimWidth);
    spTrimHeight_->setValue(task->m_TrimHeight);
    lblClipAspect_->setText(FormatAspect(task->m_TrimWidth, task->m_TrimHeight, true));
    FChanging = false;
    // SetAdjustValues saves and restores FChanging itself, so it is called after the flag is
    // cleared.
    SetAdjustValues();
    Low().BeginTrimEdit();
}

void TfrmEdit::FormHide() {
    // The same task check as FormShow, so EndTrimEdit is only sent when trim editing could have
    // begun.
    if (CurrentTask()) Low().EndTrimEdit();
}

void TfrmEdit::TrimEdited(QSpinBox* edit) {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        const int value = edit->value();
        // A side that would leave the frame shrinks the box instead of moving it.
        if (edit == spTrimLeft_ || edit == spTrimWidth_) {
            SetTaskWord(edit == spTrimLeft_ ? task->m_TrimLeft : task->m_TrimWidth, value);
            // Example: a source 640 wide, Left set to 600 with Width 100, gives Width 40.
            if (task->m_TrimLeft + task->m_TrimWidth > task->m_SrcWidth) {
                SetTaskWord(task->m_TrimWidth, task->m_SrcWidth - task->m_TrimLeft);
            }
        } else {
            SetTaskWord(edit == spTrimTop_ ? task->m_TrimTop : task->m_TrimHeight, value);
            if (task->m_TrimTop + task->m_TrimHeight > task->m_SrcHeight) {
                SetTaskWord(task->m_TrimHeight, task->m_SrcHeight - task->m_TrimTop);
            }
        }
        // The engine is told first, then the controls are refilled from the corrected record. The
        // refill runs while FChanging is still set, so it does not echo.
        SendTrim();
        RefreshTrim();
    });
}

void TfrmEdit::btnTrimResetClick() {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        SetTaskWord(task->m_TrimLeft, 0);
        SetTaskWord(task->m_TrimTop, 0);
        // The reset box is the whole source frame.
        SetTaskWord(task->m_TrimWidth, task->m_SrcWidth);
        SetTaskWord(task->m_TrimHeight, task->m_SrcHeight);
        SendTrim();
        RefreshTrim();
    });
}

void TfrmEdit::lblClipAspectLinkClick() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    PopupAspectMenu(task->m_TrimWidth, task->m_TrimHeight, ClipAspect4x3_, ClipAspect16x9_,
                    PopupMenu3_, lblClipAspect_);
}

void TfrmEdit::ApplyClipAspect(int a, int b) {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        // The width rounded up to a multiple of a, then whole steps of (a, b) off until the box
        // fits the frame; a box that would stick out is moved back inside.
        const int c = (task->m_TrimWidth + a - 1) / a;
        int width = a * c, height = b * c;
        while (width > task->m_SrcWidth) {
            width -= a;
            height -= b;
        }
        // Both loops take a whole (a, b) step each time, so the ratio stays exact.
        while (height > task->m_SrcHeight) {
            width -= a;
            height -= b;
        }
        // A frame smaller than one step of the ratio keeps its box.
        if (width <= 0 || height <= 0) return;
        SetTaskWord(task->m_TrimWidth, width);
        SetTaskWord(task->m_TrimHeight, height);
        if (task->m_TrimLeft + width > task->m_SrcWidth) {
            // The std::max keeps Left from going negative.
            SetTaskWord(task->m_TrimLeft, std::max(task->m_SrcWidth - width, 0));
        }
        if (task->m_TrimTop + height > task->m_SrcHeight) {
            SetTaskWord(task->m_TrimTop, std::max(task->m_SrcHeight - height, 0));
        }
        SendTrim();
        RefreshTrim();
    });
}

void TfrmEdit::SendTrim() {
    Low().TrimChanged();
    // TrimSent lets other panels know that this panel, not the preview, moved the box.
    emit TrimSent();
}

void TfrmEdit::RefreshTrim() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // This runs before VideoSizeChanged is emitted, so listeners already see the output size that
    // follows the new trim.
    SyncOriginalResolution();
    spTrimLeft_->setValue(task->m_TrimLeft);
    spTrimTop_->setValue(task->m_TrimTop);
    spTrimWidth_->setValue(task->m_TrimWidth);
    spTrimHeight_->setValue(task->m_TrimHeight);
    lblClipAspect_->setText(FormatAspect(task->m_TrimWidth, task->m_TrimHeight, true));
    // The settings panel re-checks the trim state whenever the box changes.
    if (home_) home_->CheckTrimed();
    emit VideoSizeChanged();
}

void TfrmEdit::SyncOriginalResolution() {
    TaskInfo* task = CurrentTask();
    // Only a task whose m_Resolution is 0 has its output size follow the trim.
    if (!task || task->m_Resolution != 0) return;
    // The output width and height are the trim size passed through RoundUp16.
    SetTaskWord(task->m_Width, RoundUp16(task->m_TrimWidth));
    SetTaskWord(task->m_Height, RoundUp16(task->m_TrimHeight));
    if (home_) home_->ShowOriginalResolution();
}

void TfrmEdit::OnTrimChanged() {
    // Set for the whole refresh: the spin edits' changes must not echo back to the engine.
    const bool was = FChanging;
    FChanging = true;
    RefreshTrim();
    FChanging = was;
}

void TfrmEdit::StoreAdjustValues() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    SetTaskWord(task->m_Brightness, tbBrightness_->value());
    SetTaskWord(task->m_Contrast, tbContrast_->value());
    // A reset button is enabled only while its value differs from 0.
    btnResetBrightness_->setEnabled(task->m_Brightness != 0);
    btnResetContrast_->setEnabled(task->m_Contrast != 0);
    EffectsChanged();
}

void TfrmEdit::ResetAdjust(QSlider* slider, TGraphicsButton* button) {
    Guarded(FChanging, [&] {
        TaskInfo* task = CurrentTask();
        if (!task) return;
        button->setEnabled(false);
        // The slider's own handler is blocked by the flag here, so the field is written and the
        // player told directly below.
        slider->setValue(0);
        SetTaskWord(slider == tbBrightness_ ? task->m_Brightness : task->m_Contrast, 0);
        EffectsChanged();
    });
}

void TfrmEdit::SetAdjustValues() {
    TaskInfo* task = CurrentTask();
    if (!task) return;
    // The flag is held so that setting the sliders does not run StoreAdjustValues, which would
    // send the effects message back to the player. This matters because this method is called from
    // the effects dialog after it has already sent that message.
    const bool was = FChanging;
    FChanging = true;
    tbBrightness_->setValue(task->m_Brightness);
    tbContrast_->setValue(task->m_Contrast);
    btnResetBrightness_->setEnabled(task->m_Brightness != 0);
    btnResetContrast_->setEnabled(task->m_Contrast != 0);
    FChanging = was;
}

void TfrmEdit::btnEffectClick() {
    if (!CurrentTask()) return;
    // The dialog is modal. It writes the task itself and calls back into SetAdjustValues on each
    // change.
    TfrmEffect effect(this);
    effect.exec();
}

}  // namespace app
