/*
 * Builds the five-page Options dialog and ties each control to one field of the shared Settings
 * record reached through Record(). Each control's signal writes its field at once. FormCreate runs
 * at the end of the constructor and copies the record into the controls. Every record write runs
 * under Guarded with the shared FChanging flag, so signals raised while FormCreate fills the
 * controls are dropped instead of writing back. The same holds while a handler sets other controls
 * itself, such as ShowDefaultSize or the preview swap. The Choose methods check a picked folder or
 * picture before storing it and return false when it is refused.
 */
#include "app/Options.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/AdvertisementGroup.h"
#include "app/Defines.h"
#include "app/FormatGroup.h"
#include "app/Functions.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsButton.h"
#include "app/controls/GraphicsGPImage.h"

namespace app {
namespace {

// Runs work only when no other guarded work is in progress, holding the flag true meanwhile. A
// nested call returns at once and its write is skipped, for example the valueChanged a spin box
// raises when ShowDefaultSize sets it inside cmbResolutionChange.
template <typename Work>
void Guarded(bool& changing, Work work) {
    if (changing) return;
    changing = true;
    work();
    changing = false;
}

// The record keeps flags as -1 for on and 0 for off, and Flag maps a bool onto that pair. Reads in
// FormCreate treat any nonzero value as on.
constexpr int32_t kTrue = -1;
constexpr int32_t kFalse = 0;
int32_t Flag(bool on) {
    return on ? kTrue : kFalse;
}

// The record every handler reads and writes. It dereferences CurrentSettings() without a check;
// FormCreate is the only place that tests for a missing record.
Settings& Record() {
    return *CurrentSettings();
}

}  // namespace

// Maps a position combo's item index to the record's alignment code: 0 (Left/Top) gives 1, 1
// (Center) gives 2, 2 (Right/Bottom) gives 4. A -1 from a cleared combo, or any other index, gives
// 0.
int TfrmOptions::AlignCodeOfIndex(int index) {
    switch (index) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        default:
            return 0;
    }
}

// Inverse of AlignCodeOfIndex for FormCreate. A stored code other than 1, 2 or 4 gives -1, which
// leaves the combo with no item selected.
int TfrmOptions::IndexOfAlignCode(int code) {
    switch (code) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return -1;
    }
}

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Options ..."));
    setFixedSize(489, 375);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    // All five page tabs stay in view.
    PageControl1_->setUsesScrollButtons(false);
    layout->addWidget(PageControl1_, 1);

    // Creates a label owned by the page and links it as buddy to the field it names. A null name
    // leaves the object name empty.
    auto label = [](const QString& text, const char* name, QWidget* owner, QWidget* buddy) {
        auto* l = new QLabel(text, owner);
        if (name) l->setObjectName(QString::fromLatin1(name));
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    auto check = [](const QString& text, const char* name, QWidget* owner) {
        auto* c = new QCheckBox(text, owner);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    // General.
    auto* TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* general = new QVBoxLayout(TabSheet1);
    auto* folderRow = new QHBoxLayout;
    edFolder_ = new QLineEdit(TabSheet1);
    edFolder_->setObjectName(QStringLiteral("edFolder"));
    edFolder_->setReadOnly(true);
    auto* btnBrowse = new QPushButton(QStringLiteral("..."), TabSheet1);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setFixedWidth(32);
    folderRow->addWidget(label(tr("Publish to Folder:"), "Label1", TabSheet1, edFolder_));
    folderRow->addWidget(edFolder_, 1);
    folderRow->addWidget(btnBrowse);
    general->addLayout(folderRow);
    GroupBox1_ = new FormatGroup(tr("Default Output Formats"), "GroupBox1", "Label3", TabSheet1);
    // The group reports all three format boxes in one signal, and FormatsChanged stores them
    // together.
    connect(GroupBox1_, &FormatGroup::FormatsChanged, this, &TfrmOptions::FormatsChanged);
    general->addWidget(GroupBox1_);
    auto* gbWebPlayer = new QGroupBox(tr("Default web player"), TabSheet1);
    gbWebPlayer->setObjectName(QStringLiteral("gbWebPlayer"));
    auto* player = new QHBoxLayout(gbWebPlayer);
    cbxAutoplay_ = check(tr("Autoplay"), "cbxAutoplay", gbWebPlayer);
    cbxControls_ = check(tr("Controls"), "cbxControls", gbWebPlayer);
    cbxLoop_ = check(tr("Loop"), "cbxLoop", gbWebPlayer);
    for (QCheckBox* c : {cbxAutoplay_, cbxControls_, cbxLoop_}) {
        player->addWidget(c);
        // All three boxes share PlayerClicked, which rereads every box, so one click rewrites all
        // three flags.
        connect(c, &QCheckBox::clicked, this, [this] { PlayerClicked(); });
    }
    player->addStretch(1);
    general->addWidget(gbWebPlayer);
    general->addStretch(1);
    PageControl1_->addTab(TabSheet1, tr("General"));

    // Output size and frame rate ("Sizie" is the page's name as the program has always shown it).
    auto* TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* size = new QGridLayout(TabSheet2);
    cmbResolution_ = new QComboBox(TabSheet2);
    cmbResolution_->setObjectName(QStringLiteral("cmbResolution"));
    // The list is filled before its currentIndexChanged is connected further down, so filling it
    // runs no handler. Index 0 clears the aspect label, 1 to 8 take their size from kResolutions,
    // and 9 unlocks the spin boxes.
    FillResolutionList(cmbResolution_);
    spWidth_ = new QSpinBox(TabSheet2);
    spWidth_->setObjectName(QStringLiteral("spWidth"));
    spWidth_->setRange(160, 1920);
    spHeight_ = new QSpinBox(TabSheet2);
    spHeight_->setObjectName(QStringLiteral("spHeight"));
    spHeight_->setRange(80, 1088);
    for (QSpinBox* s : {spWidth_, spHeight_}) {
        // Arrows move by 16. Both boxes feed SizeChanged, which stores width and height together.
        s->setSingleStep(16);
        connect(s, &QSpinBox::valueChanged, this, [this] { SizeChanged(); });
    }
    lblAspect_ = new QLabel(TabSheet2);
    lblAspect_->setObjectName(QStringLiteral("lblAspect"));
    // Rich text lets the label carry the link whose activation opens the aspect menu. Which link
    // was activated is ignored.
    lblAspect_->setTextFormat(Qt::RichText);
    lblAspect_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblAspect_, &QLabel::linkActivated, this, [this] { lblAspectLinkClick(); });
    cmbFrameRate_ = new QComboBox(TabSheet2);
    cmbFrameRate_->setObjectName(QStringLiteral("cmbFrameRate"));
    cmbFrameRate_->addItems(
        {tr("Auto Select"), tr("10fps"), tr("12.5fps"), tr("20fps"), tr("25fps")});
    size->addWidget(label(tr("Default video resolution:"), "Label2", TabSheet2, cmbResolution_), 0,
                    0);
    size->addWidget(cmbResolution_, 0, 1);
    size->addWidget(label(tr("Width:"), "lblWidth", TabSheet2, spWidth_), 1, 0);
    size->addWidget(spWidth_, 1, 1);
    size->addWidget(label(tr("Height:"), "lblHeight", TabSheet2, spHeight_), 2, 0);
    size->addWidget(spHeight_, 2, 1);
    size->addWidget(lblAspect_, 1, 2, 2, 1);
    size->addWidget(label(tr("Default Frame Rate:"), "Label4", TabSheet2, cmbFrameRate_), 3, 0);
    size->addWidget(cmbFrameRate_, 3, 1);
    for (QWidget* field :
         std::initializer_list<QWidget*>{cmbResolution_, spWidth_, spHeight_, cmbFrameRate_}) {
        field->setMinimumWidth(140);
    }
    size->setColumnStretch(2, 1);
    size->setRowStretch(4, 1);
    PageControl1_->addTab(TabSheet2, tr("Output Video Sizie"));
    connect(cmbResolution_, &QComboBox::currentIndexChanged, this,
            [this] { cmbResolutionChange(); });
    // The frame-rate index is stored as is, 0 for Auto Select up to 4 for 25fps. A -1 from a
    // cleared combo leaves the record alone.
    connect(cmbFrameRate_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded(FChanging, [&] {
            if (index >= 0) Record().m_FrameRate = index;
        });
    });

    // Business: default watermark and advertisement.
    auto* TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* business = new QVBoxLayout(TabSheet3);
    auto* GroupBox2 = new QGroupBox(tr("Default watermark add to output video"), TabSheet3);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* mark = new QGridLayout(GroupBox2);
    edWatermark_ = new QLineEdit(GroupBox2);
    edWatermark_->setObjectName(QStringLiteral("edWatermark"));
    edWatermark_->setReadOnly(true);
    auto* btnImage =
        MakePictureButton("btnImage", "AddFile.png", tr("Select Watermark Image"), GroupBox2);
    auto* btnDelete =
        MakePictureButton("btnDelete", "Delete.png", tr("Remove Watermark"), GroupBox2);
    auto* markRow = new QHBoxLayout;
    markRow->addWidget(edWatermark_, 1);
    markRow->addWidget(btnImage);
    markRow->addWidget(btnDelete);
    mark->addWidget(label(tr("Picture File:"), "Label6", GroupBox2, edWatermark_), 0, 0);
    mark->addLayout(markRow, 0, 1, 1, 3);
    cmbHPosition_ = new QComboBox(GroupBox2);
    cmbHPosition_->setObjectName(QStringLiteral("cmbHPosition"));
    cmbHPosition_->addItems({tr("Left"), tr("Center"), tr("Right")});
    cmbVPosition_ = new QComboBox(GroupBox2);
    cmbVPosition_->setObjectName(QStringLiteral("cmbVPosition"));
    cmbVPosition_->addItems({tr("Top"), tr("Center"), tr("Bottom")});
    mark->addWidget(label(tr("Horizontal Position:"), "Label8", GroupBox2, cmbHPosition_), 1, 0);
    mark->addWidget(cmbHPosition_, 1, 1);
    mark->addWidget(label(tr("Vertical Position:"), "Label7", GroupBox2, cmbVPosition_), 1, 2);
    mark->addWidget(cmbVPosition_, 1, 3);
    tbTransparency_ = new QSlider(Qt::Horizontal, GroupBox2);
    tbTransparency_->setObjectName(QStringLiteral("tbTransparency"));
    // The slider value from 0 to 200 goes to the record unchanged.
    tbTransparency_->setRange(0, 200);
    mark->addWidget(label(tr("Transparency:"), "lblTransparency", GroupBox2, tbTransparency_), 2,
                    0);
    mark->addWidget(tbTransparency_, 2, 1, 1, 3);
    mark->setColumnStretch(1, 1);
    mark->setColumnStretch(3, 1);
    business->addWidget(GroupBox2);
    // The group's picture choice, delete button and link edits come back through the three signals
    // connected below.
    GroupBox3_ = new AdvertisementGroup(tr("Default Advertisement add to output video"),
                                        {.pictureCaption = tr("Picture File:"),
                                         .addButtonName = "btnImageAd",
                                         .size = false,
                                         .sizeWhenComplete = false},
                                        TabSheet3);
    business->addWidget(GroupBox3_);
    business->addStretch(1);
    PageControl1_->addTab(TabSheet3, tr("Business"));

    // Templates.
    auto* Templates = new QWidget;
    Templates->setObjectName(QStringLiteral("Templates"));
    auto* templates = new QGridLayout(Templates);
    cmbTemplates_ = new QComboBox(Templates);
    cmbTemplates_->setObjectName(QStringLiteral("cmbTemplates"));
    imgTemplates_ = new TGraphicsGPImage(Templates);
    imgTemplates_->setObjectName(QStringLiteral("imgTemplates"));
    // 448 by 252 is a 16:9 frame (448 / 16 = 28, and 28 * 9 = 252).
    imgTemplates_->setFixedSize(448, 252);
    templates->addWidget(label(tr("Default templete:"), "Label9", Templates, cmbTemplates_), 0, 0);
    templates->addWidget(cmbTemplates_, 0, 1);
    templates->addWidget(imgTemplates_, 1, 0, 1, 2, Qt::AlignHCenter | Qt::AlignTop);
    templates->setColumnStretch(1, 1);
    templates->setRowStretch(2, 1);
    PageControl1_->addTab(Templates, tr("Templates"));

    // Performance.
    auto* Performance = new QWidget;
    Performance->setObjectName(QStringLiteral("Performance"));
    auto* performance = new QVBoxLayout(Performance);
    cbxUpdate_ = check(tr("Check for software updates automatically"), "cbxUpdate", Performance);
    performance->addWidget(cbxUpdate_);
    performance->addStretch(1);
    PageControl1_->addTab(Performance, tr("Performance"));

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto* btnClose = new QPushButton(tr("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    closeRow->addWidget(btnClose);
    layout->addLayout(closeRow);

    PopupMenu1_ = new QMenu(this);
    // Each action fits the size to whole units of its ratio: 4:3 uses units of 64 by 48, 16:9 uses
    // 256 by 144. The step is one unit minus one, so the division rounds up.
    Aspect4x3_ = PopupMenu1_->addAction(tr("4:3"), this, [this] { ApplyAspect(64, 48, 63); });
    Aspect4x3_->setObjectName(QStringLiteral("Aspect4x3"));
    Aspect16x9_ = PopupMenu1_->addAction(tr("16:9"), this, [this] { ApplyAspect(256, 144, 255); });
    Aspect16x9_->setObjectName(QStringLiteral("Aspect16x9"));
    for (QAction* a : {Aspect4x3_, Aspect16x9_}) a->setCheckable(true);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnImage, &QPushButton::clicked, this, [this] { btnImageClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        Guarded(FChanging, [&] {
            edWatermark_->clear();
            // Ending the path at its first character empties the field. The stored watermark width
            // and height are not touched.
            Record().m_WatermarkFile[0] = 0;
        });
    });
    connect(GroupBox3_, &AdvertisementGroup::PictureChosen, this,
            [this](const QString& file) { ChooseAdvertisement(file); });
    connect(GroupBox3_, &AdvertisementGroup::DeleteClicked, this, [this] {
        Guarded(FChanging, [&] {
            // An empty name with 0 by 0 clears the group's picture. The stored advertisement width
            // and height stay as they were.
            GroupBox3_->ShowPicture(QString(), 0, 0);
            Record().m_AdImageFile[0] = 0;
        });
    });
    connect(cmbHPosition_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Alignment is stored as a code, not an index (see AlignCodeOfIndex).
        Guarded(FChanging, [&] { Record().m_WatermarkHAlign = AlignCodeOfIndex(index); });
    });
    connect(cmbVPosition_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded(FChanging, [&] { Record().m_WatermarkVAlign = AlignCodeOfIndex(index); });
    });
    connect(tbTransparency_, &QSlider::valueChanged, this, [this](int value) {
        Guarded(FChanging, [&] { Record().m_WatermarkTransparency = value; });
    });
    connect(GroupBox3_, &AdvertisementGroup::LinkChanged, this, [this](const QString& text) {
        // The field keeps 1023 characters and its terminator.
        Guarded(FChanging, [&] { ToField(Record().m_AdLink, text); });
    });
    connect(cmbTemplates_, &QComboBox::currentIndexChanged, this, [this] { cmbTemplatesChange(); });
    connect(cbxUpdate_, &QCheckBox::clicked, this, [this](bool checked) {
        // The box asks for the check while the record stores the opposite. Checked writes 0
        // (kFalse) to m_bNoUpdateCheck and unchecked writes -1.
        Guarded(FChanging, [&] { Record().m_bNoUpdateCheck = checked ? kFalse : kTrue; });
    });

    if (parent) {
        // Centred on the main window.
        move(parent->geometry().center() - rect().center());
    }
    // Filling runs last, once every control and connection exists.
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate() {
    // Without a record the controls keep their empty defaults.
    if (!CurrentSettings()) return;
    const Settings& s = Record();
    // Held true while filling, so Guarded drops the signals each setter raises and nothing is
    // written back to the record.
    FChanging = true;
    PageControl1_->setCurrentIndex(0);
    edFolder_->setText(FromField(s.m_OutputFolder));
    GroupBox1_->ShowFormats(s.m_bWebM != 0, s.m_bMP4 != 0, s.m_bOgg != 0);
    // A stored resolution outside 0 to 9 selects nothing. The spin boxes are then disabled and the
    // label formats the stored size as a preset, not as custom.
    const int choice = s.m_Resolution >= 0 && s.m_Resolution <= 9 ? s.m_Resolution : -1;
    cmbResolution_->setCurrentIndex(choice);
    ShowDefaultSize();
    spWidth_->setEnabled(choice == 9);
    spHeight_->setEnabled(choice == 9);
    lblAspect_->setText(choice != 0 ? FormatAspect(s.m_Width, s.m_Height, choice == 9) : QString());
    edWatermark_->setText(FromField(s.m_WatermarkFile));
    cmbHPosition_->setCurrentIndex(IndexOfAlignCode(s.m_WatermarkHAlign));
    cmbVPosition_->setCurrentIndex(IndexOfAlignCode(s.m_WatermarkVAlign));
    tbTransparency_->setValue(s.m_WatermarkTransparency);
    cbxAutoplay_->setChecked(s.m_bAutoplay != 0);
    cbxControls_->setChecked(s.m_bControls != 0);
    cbxLoop_->setChecked(s.m_bLoop != 0);
    cmbFrameRate_->setCurrentIndex(s.m_FrameRate >= 0 && s.m_FrameRate <= 4 ? s.m_FrameRate : -1);
    // Each template gets one item, an empty one when GetTemplate returns null. This keeps an
    // item's index equal to the template index that m_DefaultTemplate stores.
    const int count = Low().GetTemplateCount();
    for (int i = 0; i < count; ++i) {
        const TemplateInfo* info = Low().GetTemplate(i);
        cmbTemplates_->addItem(info ? FromField(info->m_Name) : QString());
    }
    // A stored template index outside the list selects nothing, and then no preview is loaded.
    cmbTemplates_->setCurrentIndex(
        s.m_DefaultTemplate >= 0 && s.m_DefaultTemplate < count ? s.m_DefaultTemplate : -1);
    GroupBox3_->ShowPicture(FromField(s.m_AdImageFile), s.m_AdImageWidth, s.m_AdImageHeight);
    GroupBox3_->ShowLink(FromField(s.m_AdLink));
    // The box is hidden unless UpdateCheckConfigured() holds, but its state is still set from the
    // record.
    cbxUpdate_->setVisible(UpdateCheckConfigured());
    cbxUpdate_->setChecked(s.m_bNoUpdateCheck == 0);
    FChanging = false;
    // The preview picture of the default template.
    const int chosen = cmbTemplates_->currentIndex();
    // cmbTemplatesChange was silenced during filling, so the first preview is loaded here. With no
    // selection, FImageTemplete stays an empty image.
    if (chosen >= 0) {
        if (const TemplateInfo* info = Low().GetTemplate(chosen)) {
            FImageTemplete = QImage(FromField(info->m_Preview));
        }
    }
    imgTemplates_->SetImage(&FImageTemplete);
}

void TfrmOptions::FormatsChanged(bool webm, bool mp4, bool ogg) {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        s.m_bWebM = Flag(webm);
        s.m_bMP4 = Flag(mp4);
        s.m_bOgg = Flag(ogg);
    });
}

void TfrmOptions::PlayerClicked() {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        s.m_bAutoplay = Flag(cbxAutoplay_->isChecked());
        s.m_bControls = Flag(cbxControls_->isChecked());
        s.m_bLoop = Flag(cbxLoop_->isChecked());
    });
}

// Setting the boxes raises valueChanged. Every caller runs with FChanging set, so SizeChanged does
// not write the shown values back.
void TfrmOptions::ShowDefaultSize() {
    spWidth_->setValue(Record().m_Width);
    spHeight_->setValue(Record().m_Height);
}

// Stores the chosen index, then handles it by range. 0 clears the label and keeps the size. 1 to 8
// copy the preset size from kResolutions into the record and the boxes. 9 keeps the current size
// and formats the label as custom. The spin boxes are editable only for 9.
void TfrmOptions::cmbResolutionChange() {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        const int choice = cmbResolution_->currentIndex();
        // A -1 from a cleared list changes nothing.
        if (choice < 0) return;
        s.m_Resolution = choice;
        if (choice == 0) {
            lblAspect_->clear();
        } else if (choice <= 8) {
            s.m_Width = kResolutions[choice].width;
            s.m_Height = kResolutions[choice].height;
            ShowDefaultSize();
            lblAspect_->setText(FormatAspect(s.m_Width, s.m_Height, false));
        } else {
            lblAspect_->setText(FormatAspect(s.m_Width, s.m_Height, true));
        }
        spWidth_->setEnabled(choice == 9);
        spHeight_->setEnabled(choice == 9);
    });
}

// Runs for the user's own edits, since program-set values arrive under the guard. The label is
// always formatted as custom here.
void TfrmOptions::SizeChanged() {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        s.m_Width = spWidth_->value();
        s.m_Height = spHeight_->value();
        lblAspect_->setText(FormatAspect(s.m_Width, s.m_Height, true));
    });
}

void TfrmOptions::lblAspectLinkClick() {
    const Settings& s = Record();
    PopupAspectMenu(s.m_Width, s.m_Height, Aspect4x3_, Aspect16x9_, PopupMenu1_, lblAspect_);
}

// Worked example for 16:9 with width 1000: k = (1000 + 255) / 256 = 4, giving 1024 by 576. For
// 4:3, k = (1000 + 63) / 64 = 16, giving 1024 by 768. A width that is already whole units stays:
// 1024 with 4:3 gives k = (1024 + 63) / 64 = 16 again.
void TfrmOptions::ApplyAspect(int unitWidth, int unitHeight, int step) {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        // Whole units keep both sides multiples of 16 and never make the width smaller.
        const int k = (s.m_Width + step) / unitWidth;
        s.m_Width = unitWidth * k;
        s.m_Height = unitHeight * k;
        ShowDefaultSize();
        // The label is formatted as custom only when the resolution choice is 9.
        lblAspect_->setText(FormatAspect(s.m_Width, s.m_Height, s.m_Resolution == 9));
    });
}

// Stores the template index, then reloads the preview from the file named by that template. An
// unreadable file gives an empty picture.
void TfrmOptions::cmbTemplatesChange() {
    Guarded(FChanging, [&] {
        const int index = cmbTemplates_->currentIndex();
        if (index < 0) return;
        Record().m_DefaultTemplate = index;
        // The view lets go of FImageTemplete while it is reassigned, then gets the same object
        // back, so it shows the new picture.
        imgTemplates_->SetImage(nullptr);
        FImageTemplete = QImage();
        if (const TemplateInfo* info = Low().GetTemplate(index)) {
            FImageTemplete = QImage(FromField(info->m_Preview));
        }
        imgTemplates_->SetImage(&FImageTemplete);
    });
}

void TfrmOptions::btnBrowseClick() {
    // Ignored while a guarded update runs. The dialog opens on the current folder.
    if (FChanging) return;
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Select Export Folder:"), edFolder_->text());
    // A cancelled dialog returns an empty string, and nothing changes.
    if (!folder.isEmpty()) ChooseFolder(folder);
}

bool TfrmOptions::ChooseFolder(const QString& folder) {
    if (FChanging) return false;
    Settings& s = Record();
    // The path is counted in QString units against the field's element count, keeping one element
    // for the terminator. With N elements, N - 1 units fit and N are refused. An empty path gets
    // the same message.
    if (folder.isEmpty() || static_cast<size_t>(folder.size()) >= std::size(s.m_OutputFolder)) {
        ShowError(this, tr("The folder's path is too long."));
        return false;
    }
    Guarded(FChanging, [&] {
        edFolder_->setText(folder);
        ToField(s.m_OutputFolder, folder);
    });
    return true;
}

void TfrmOptions::btnImageClick() {
    if (FChanging) return;
    const QString file = QFileDialog::getOpenFileName(this, tr("Select Watermark Picture"),
                                                      QString(), ImageFilter());
    if (!file.isEmpty()) ChooseWatermark(file);
}

bool TfrmOptions::ChooseWatermark(const QString& file) {
    if (FChanging) return false;
    Settings& s = Record();
    int width = 0, height = 0;
    // AcceptPicture checks the file against the field's length and fills in the picture's width
    // and height. When it refuses, the record and the text field stay unchanged.
    if (!AcceptPicture(this, file, std::size(s.m_WatermarkFile), &width, &height)) {
        return false;
    }
    Guarded(FChanging, [&] {
        edWatermark_->setText(file);
        // The name and the picture size are stored together under one guard.
        ToField(s.m_WatermarkFile, file);
        s.m_WatermarkImageWidth = width;
        s.m_WatermarkImageHeight = height;
    });
    return true;
}

// Same checks as ChooseWatermark, for the advertisement field. The group then shows the accepted
// picture with its size.
bool TfrmOptions::ChooseAdvertisement(const QString& file) {
    if (FChanging) return false;
    Settings& s = Record();
    int width = 0, height = 0;
    if (!AcceptPicture(this, file, std::size(s.m_AdImageFile), &width, &height)) {
        return false;
    }
    Guarded(FChanging, [&] {
        GroupBox3_->ShowPicture(file, width, height);
        ToField(s.m_AdImageFile, file);
        s.m_AdImageWidth = width;
        s.m_AdImageHeight = height;
    });
    return true;
}

}  // namespace app
