/*
 * Presents a tabbed, modal editor for all of the task's effect values. A single table, Sliders(),
 * drives everything: one slider per entry, placed on the page given in the entry, and bound to
 * either an int or a float field of TaskInfo. The table's order is also the order of sliders_, and
 * every loop pairs the two by index. Any change writes every slider and the Expand Edge box back
 * into the task, tells the player, refreshes the Reset buttons and updates the owning edit panel.
 * The dialog's own tab bar is replaced by rows of checkable buttons so that every page's tab is
 * visible at once.
 */
#include "app/Effect.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/Edit.h"
#include "app/Functions.h"
#include "app/LowInterface.h"
#include "app/Main.h"

namespace app {
namespace {

// The whole number a float field holds; anything that is not a finite number counts as 0.
int WholeNumber(float value) {
    // Example: 2.5f gives 3 and -2.5f gives -3, because lround rounds halves away from zero. A
    // NaN, an infinity or a value of 2e6 gives 0.
    if (!std::isfinite(value) || std::fabs(value) > 1e6f) return 0;
    return static_cast<int>(std::lround(value));
}

}  // namespace

const std::vector<TfrmEffect::SliderDef>& TfrmEffect::Sliders() {
    using T = TaskInfo;
    // Each entry has exactly one of its two field pointers set. The number before them is the page
    // index into PageCaptions(), and entries on the same page become rows in table order. Pages 7
    // to 10 have an empty caption, so their sliders get no label.
    static const std::vector<SliderDef> sliders = {
        {"tbBrightness", "Brightness:", -100, 100, 9, 10, 0, &T::m_Brightness, nullptr},
        {"tbContrast", "Contrast:", -50, 50, 5, 5, 0, &T::m_Contrast, nullptr},
        {"tbHue", "Hue:", -90, 90, 9, 9, 1, &T::m_Hue, nullptr},
        {"tbSaturation", "Saturation:", -50, 50, 5, 5, 1, &T::m_Saturation, nullptr},
        {"tbLightness", "Lightness:", -50, 50, 5, 5, 1, &T::m_Lightness, nullptr},
        {"tbRadius", "Radius:", 0, 100, 5, 10, 2, nullptr, &T::m_BlurRadius},
        {"tbRadius1", "Radius:", 0, 100, 5, 10, 3, nullptr, &T::m_SharpenRadius},
        {"tbAmount", "Amount:", 0, 50, 5, 5, 3, nullptr, &T::m_SharpenAmount},
        {"tbHue1", "Hue:", -90, 90, 9, 9, 4, &T::m_TintHue, nullptr},
        {"tbAmount1", "Amount:", -50, 50, 5, 5, 4, &T::m_TintAmount, nullptr},
        {"tbCyanRed", "Cyan Red:", -50, 50, 5, 5, 5, &T::m_CyanRed, nullptr},
        {"tbMagentaGreen", "Magenta Green:", -50, 50, 5, 5, 5, &T::m_MagentaGreen, nullptr},
        {"tbYellowBlue", "Yellow Blue:", -50, 50, 5, 5, 5, &T::m_YellowBlue, nullptr},
        {"tbHighlight", "Highlight:", 0, 50, 5, 5, 6, &T::m_Highlight, nullptr},
        {"tbMidtone", "Midtone:", 0, 50, 5, 5, 6, &T::m_Midtone, nullptr},
        {"tbShadow", "Shadow:", 0, 50, 5, 5, 6, &T::m_Shadow, nullptr},
        {"tbExposure", "", -100, 100, 10, 10, 7, &T::m_Exposure, nullptr},
        {"tbDensity", "", -100, 100, 10, 10, 8, &T::m_Density, nullptr},
        {"tbWhite", "", 0, 100, 10, 10, 9, &T::m_WhiteSaturation, nullptr},
        {"tbBlack", "", 0, 100, 10, 10, 10, &T::m_BlackSaturation, nullptr},
    };
    return sliders;
}

const std::vector<const char*>& TfrmEffect::PageCaptions() {
    // There are 11 pages, and the index here is the page number used by Sliders().
    static const std::vector<const char*> captions = {
        QT_TR_NOOP("Brightness Contrast"), QT_TR_NOOP("Hue Saturation Lightness"),
        QT_TR_NOOP("Blur"),                QT_TR_NOOP("Sharpen"),
        QT_TR_NOOP("Tint"),                QT_TR_NOOP("ColorBalance"),
        QT_TR_NOOP("Levels"),              QT_TR_NOOP("Exposure"),
        QT_TR_NOOP("Density"),             QT_TR_NOOP("White Saturation"),
        QT_TR_NOOP("Black Saturation")};
    return captions;
}

TfrmEffect::TfrmEffect(TfrmEdit* owner) : QDialog(owner), owner_(owner) {
    setObjectName(QStringLiteral("frmEffect"));
    setWindowTitle(tr("Effect"));
    auto* layout = new QVBoxLayout(this);
    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    // Multi-line tabs: every page's tab is in sight, in rows that fill the width.
    auto* tabRows = new QWidget(this);
    tabRows->setObjectName(QStringLiteral("PageTabs"));
    auto* rows = new QVBoxLayout(tabRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto* tabs = new QButtonGroup(this);
    // The tab widget still switches pages. Only its bar is hidden, and the button rows below stand
    // in for it.
    PageControl1_->tabBar()->hide();
    layout->addWidget(tabRows);
    layout->addWidget(PageControl1_, 1);

    const auto& captions = PageCaptions();
    std::vector<QGridLayout*> grids;
    for (size_t page = 0; page < captions.size(); ++page) {
        auto* sheet = new QWidget(PageControl1_);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(page + 1));
        auto* grid = new QGridLayout(sheet);
        grid->setColumnStretch(1, 1);
        grids.push_back(grid);
        PageControl1_->addTab(sheet, tr(captions[page]));
    }
    {
        // 537 is the dialog width set by resize further down, less the outer margins.
        const int available = 537 - layout->contentsMargins().left() -
                              layout->contentsMargins().right();
        std::vector<QToolButton*> buttons;
        int total = 0;
        for (int page = 0; page < PageControl1_->count(); ++page) {
            auto* tab = new QToolButton(tabRows);
            tab->setText(PageControl1_->tabText(page));
            tab->setCheckable(true);
            tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            total += tab->sizeHint().width() + rows->spacing();
            buttons.push_back(tab);
        }
        // As few rows as fit, about equally long: row[i] is the row of tab i.
        std::vector<int> widths;
        for (QToolButton* tab : buttons) widths.push_back(tab->sizeHint().width() + rows->spacing());
        auto pack = [&](int rowCount, std::vector<int>& rowOf) {
            // A tab moves to a new row when it would overflow the width. It also moves when half
            // of it would pass the even share `target`, except on the last row. Example: with
            // total 1000 and 2 rows the target is 500, so a 100-wide tab starting at 460 moves to
            // row 1, because 460 + 50 > 500.
            const int target = (total + rowCount - 1) / rowCount;
            int row = 0, used = 0;
            rowOf.clear();
            for (int width : widths) {
                if (used > 0 && (used + width > available ||
                                 (used + width / 2 > target && row + 1 < rowCount))) {
                    ++row;
                    used = 0;
                }
                rowOf.push_back(row);
                used += width;
            }
            return row + 1;
        };
        std::vector<int> rowOf;
        // The count starts at the least number of rows the total width needs. It grows whenever
        // packing spills past it, which happens at the latest at one row per tab.
        int rowCount = std::max(1, (total + available - 1) / available);
        while (pack(rowCount, rowOf) > rowCount) ++rowCount;
        std::vector<QHBoxLayout*> rowLayouts;
        for (int r = 0; r < rowCount; ++r) {
            auto* row = new QHBoxLayout;
            row->setSpacing(rows->spacing());
            rows->addLayout(row);
            rowLayouts.push_back(row);
        }
        for (size_t page = 0; page < buttons.size(); ++page) {
            rowLayouts[size_t(rowOf[page])]->addWidget(buttons[page]);
            // The button's id is its page index, which the two connections below rely on.
            tabs->addButton(buttons[page], int(page));
        }
        connect(tabs, &QButtonGroup::idClicked, PageControl1_, &QTabWidget::setCurrentIndex);
        // Keeps the checked button matching the page when the page is changed some other way, for
        // example by setCurrentIndex at the end of the constructor.
        connect(PageControl1_, &QTabWidget::currentChanged, tabs, [tabs](int page) {
            if (QAbstractButton* tab = tabs->button(page)) tab->setChecked(true);
        });
        tabs->button(0)->setChecked(true);
    }
    for (const SliderDef& def : Sliders()) {
        QGridLayout* grid = grids[size_t(def.page)];
        QWidget* sheet = grid->parentWidget();
        // An empty QGridLayout still reports one row, so the first slider of a page goes to row 0
        // and each later one is appended below it.
        const int row = grid->rowCount() == 1 && !grid->itemAtPosition(0, 1) ? 0 : grid->rowCount();
        auto* slider = new QSlider(Qt::Horizontal, sheet);
        slider->setObjectName(QString::fromLatin1(def.name));
        slider->setRange(def.minimum, def.maximum);
        slider->setPageStep(def.pageStep);
        slider->setTickInterval(def.tickInterval);
        slider->setTickPosition(QSlider::TicksBelow);
        if (def.caption[0] != 0) {
            auto* label = new QLabel(tr(def.caption), sheet);
            label->setBuddy(slider);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(slider, row, 1);
        // The value beside the slider, so the user sees the number being set.
        auto* value = new QLabel(sheet);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-100")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setNum(slider->value());
        // The number label follows every value change, including the ones made while FChanging is
        // set.
        connect(slider, &QSlider::valueChanged, value, qOverload<int>(&QLabel::setNum));
        grid->addWidget(value, row, 2);
        connect(slider, &QSlider::valueChanged, this, [this] { OnAdjustChanged(); });
        sliders_.push_back(slider);
    }
    cbxExpandEdge_ = new QCheckBox(tr("Expand Edge"), grids[2]->parentWidget());
    cbxExpandEdge_->setObjectName(QStringLiteral("cbxExpandEdge"));
    // The box sits on the Blur page below its radius slider. PageHasValues and ResetPage also
    // treat page 2 as the one that owns it.
    grids[2]->addWidget(cbxExpandEdge_, grids[2]->rowCount(), 1);
    connect(cbxExpandEdge_, &QCheckBox::toggled, this, [this] { OnAdjustChanged(); });
    for (size_t page = 0; page < grids.size(); ++page) {
        QGridLayout* grid = grids[page];
        QWidget* sheet = grid->parentWidget();
        grid->setRowStretch(grid->rowCount(), 1);
        auto* reset = new QPushButton(tr("Reset"), sheet);
        reset->setObjectName(QStringLiteral("btnReset%1").arg(page + 1));
        // None of these buttons becomes the dialog's default, so pressing Enter does not reset a
        // page.
        reset->setAutoDefault(false);
        grid->addWidget(reset, grid->rowCount(), 1, 1, 2, Qt::AlignRight);
        const int p = int(page);
        connect(reset, &QPushButton::clicked, this, [this, p] { ResetPage(p); });
        resets_.push_back(reset);
    }

    auto* bottom = new QHBoxLayout;
    btnResetAll_ = new QPushButton(tr("Reset All"), this);
    btnResetAll_->setObjectName(QStringLiteral("btnResetAll"));
    btnResetAll_->setAutoDefault(false);
    btnClose_ = new QPushButton(tr("Close"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setAutoDefault(false);
    connect(btnResetAll_, &QPushButton::clicked, this, [this] { ResetAll(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btnResetAll_);
    bottom->addStretch(1);
    bottom->addWidget(btnClose_);
    layout->addLayout(bottom);
    resize(537, 294);

    // FormCreate: the controls from the task record.
    FChanging = true;
    if (const TaskInfo* task = CurrentTask()) {
        const auto& defs = Sliders();
        for (size_t i = 0; i < defs.size(); ++i) {
            const SliderDef& def = defs[i];
            // Float fields are shown as whole numbers, so a float that is not finite shows as 0.
            sliders_[i]->setValue(def.intField ? task->*def.intField
                                                : WholeNumber(task->*def.floatField));
        }
        cbxExpandEdge_->setChecked(task->m_bBlurExpandEdge != 0);
    }
    PageControl1_->setCurrentIndex(0);
    UpdateResetButtons();
    FChanging = false;
}

void TfrmEffect::OnAdjustChanged() {
    if (FChanging) return;
    TaskInfo* task = CurrentTask();
    if (!task) return;
    const auto& defs = Sliders();
    for (size_t i = 0; i < defs.size(); ++i) {
        const SliderDef& def = defs[i];
        // Every slider is written, not only the one that moved, so the record always matches the
        // whole dialog.
        const int value = sliders_[i]->value();
        if (def.intField) {
            SetTaskWord(task->*def.intField, value);
        } else {
            // The float field is stored through atomic_ref. The int fields go through SetTaskWord.
            std::atomic_ref<float>(task->*def.floatField).store(static_cast<float>(value));
        }
    }
    // The box is stored as -1 when checked and 0 when not. Any nonzero value reads back as
    // checked.
    SetTaskWord(task->m_bBlurExpandEdge, cbxExpandEdge_->isChecked() ? -1 : 0);
    Low().SendPlayerMessage(mervane::WM_PLAYER_EFFECTS_CHANGED, 0, 0);
    UpdateResetButtons();
    // This refreshes the edit panel's brightness and contrast sliders, which show the same fields.
    // The panel does this under its own flag, so nothing is sent a second time.
    if (owner_) owner_->SetAdjustValues();
}

bool TfrmEffect::PageHasValues(const TaskInfo& task, int page) const {
    if (page == 2 && task.m_bBlurExpandEdge != 0) return true;
    for (const SliderDef& def : Sliders()) {
        if (def.page != page) continue;
        const int value =
            def.intField ? task.*def.intField : WholeNumber(task.*def.floatField);
        if (value != 0) return true;
    }
    return false;
}

void TfrmEffect::UpdateResetButtons() {
    const TaskInfo* task = CurrentTask();
    bool any = false;
    for (size_t page = 0; page < resets_.size(); ++page) {
        // With no task, all of the page reset buttons and Reset All are disabled.
        const bool on = task && PageHasValues(*task, int(page));
        resets_[page]->setEnabled(on);
        any = any || on;
    }
    btnResetAll_->setEnabled(any);
}

void TfrmEffect::ResetPage(int page) {
    const auto& defs = Sliders();
    for (size_t i = 0; i < defs.size(); ++i) {
        // Each slider that actually changes fires OnAdjustChanged, which writes the task and
        // notifies the player. A page with several changed sliders therefore sends several
        // updates.
        if (defs[i].page == page) sliders_[i]->setValue(0);
    }
    if (page == 2) cbxExpandEdge_->setChecked(false);
    resets_[size_t(page)]->setEnabled(false);
}

void TfrmEffect::ResetAll() {
    // As in ResetPage, the task is written through the sliders' valueChanged handlers, one update
    // per slider that changes.
    for (QSlider* slider : sliders_) slider->setValue(0);
    cbxExpandEdge_->setChecked(false);
    btnResetAll_->setEnabled(false);
    // Refreshes the page reset buttons, which none of the setValue calls reach when no value
    // changed.
    UpdateResetButtons();
}

}  // namespace app
