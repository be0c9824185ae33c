#include "app/Options.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/Defines.h"
#include "app/Functions.h"
#include "app/Home.h"
#include "app/ImageResource.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/controls/GraphicsGPImage.h"
#include "app/controls/ListViewEx.h"

namespace app {
namespace {

template <typename Work>
void Guarded(bool& changing, Work work) {
    if (changing) return;
    changing = true;
    work();
    changing = false;
}

constexpr int32_t kTrue = -1;
constexpr int32_t kFalse = 0;
int32_t Flag(bool on) {
    return on ? kTrue : kFalse;
}

const QString kWebmHint = QStringLiteral("Firefox 4+\nGoogle Chrome 6+\nOpera 10.6+");
const QString kMp4Hint = QStringLiteral("Internet Explorer 9+\nSafari 3.1+");
const QString kOggHint = QStringLiteral("Firefox 3.5+\nGoogle Chrome 3+\nOpera 10.5+");

Settings& Record() {
    return *CurrentSettings();
}

}  // namespace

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
    auto pictureButton = [](const char* name, const char* image, QWidget* owner) {
        auto* b = new QPushButton(owner);
        b->setObjectName(QString::fromLatin1(name));
        if (const QImage* picture = SharedImage(image); !picture->isNull()) {
            b->setIcon(QIcon(QPixmap::fromImage(*picture)));
        }
        b->setFixedSize(28, 26);
        return b;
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
    auto* GroupBox1 = new QGroupBox(tr("Default Output Formats"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* formats = new QGridLayout(GroupBox1);
    cbxWebm_ = check(tr("Webm"), "cbxWebm", GroupBox1);
    cbxMp4_ = check(tr("MP4"), "cbxMp4", GroupBox1);
    cbxOgg_ = check(tr("OGG"), "cbxOgg", GroupBox1);
    const QString hints[3] = {kWebmHint, kMp4Hint, kOggHint};
    QCheckBox* boxes[3] = {cbxWebm_, cbxMp4_, cbxOgg_};
    for (int i = 0; i < 3; ++i) {
        auto* info = new TGraphicsGPImage(GroupBox1);
        info->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        info->SetImage(SharedImage("Info.png"));
        info->setFixedSize(18, 18);
        info->setToolTip(hints[i]);
        boxes[i]->setToolTip(hints[i]);
        formats->addWidget(boxes[i], 0, i * 2);
        formats->addWidget(info, 0, i * 2 + 1, Qt::AlignLeft);
        QCheckBox* box = boxes[i];
        connect(box, &QCheckBox::clicked, this, [this, box] { FormatClicked(box); });
        if (i == 0) {
            connect(info, &TGraphicsGPImage::OnClick, this,
                    [info] { QToolTip::showText(QCursor::pos(), info->toolTip(), info); });
        }
    }
    formats->addWidget(label(tr("Browsers support:"), "Label3", GroupBox1, nullptr), 1, 0, 1, 6);
    lvSupport_ = new TListViewEx(GroupBox1);
    lvSupport_->setObjectName(QStringLiteral("lvSupport"));
    lvSupport_->SetNoScroll(true);
    lvSupport_->SetIconWidth(48);
    lvSupport_->SetIconHeight(48);
    lvSupport_->setFixedHeight(70);
    for (int row = 0; row < 5; ++row) {
        const TfrmHome::SupportRow grey = TfrmHome::SupportFor(row, false, false, false);
        lvSupport_->AddIcon(QString(), SharedImage(grey.image), QString());
    }
    formats->addWidget(lvSupport_, 2, 0, 1, 6);
    general->addWidget(GroupBox1);
    auto* gbWebPlayer = new QGroupBox(tr("Default web player"), TabSheet1);
    gbWebPlayer->setObjectName(QStringLiteral("gbWebPlayer"));
    auto* player = new QHBoxLayout(gbWebPlayer);
    cbxAutoplay_ = check(tr("Autoplay"), "cbxAutoplay", gbWebPlayer);
    cbxControls_ = check(tr("Controls"), "cbxControls", gbWebPlayer);
    cbxLoop_ = check(tr("Loop"), "cbxLoop", gbWebPlayer);
    for (QCheckBox* c : {cbxAutoplay_, cbxControls_, cbxLoop_}) {
        player->addWidget(c);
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
    FillResolutionList(cmbResolution_);
    spWidth_ = new QSpinBox(TabSheet2);
    spWidth_->setObjectName(QStringLiteral("spWidth"));
    spWidth_->setRange(160, 1920);
    spHeight_ = new QSpinBox(TabSheet2);
    spHeight_->setObjectName(QStringLiteral("spHeight"));
    spHeight_->setRange(80, 1088);
    for (QSpinBox* s : {spWidth_, spHeight_}) {
        s->setSingleStep(16);
        connect(s, &QSpinBox::valueChanged, this, [this] { SizeChanged(); });
    }
    lblAspect_ = new QLabel(TabSheet2);
    lblAspect_->setObjectName(QStringLiteral("lblAspect"));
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
    auto* btnImage = pictureButton("btnImage", "AddFile.png", GroupBox2);
    auto* btnDelete = pictureButton("btnDelete", "Delete.png", GroupBox2);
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
    tbTransparency_->setRange(0, 200);
    mark->addWidget(label(tr("Transparency:"), "lblTransparency", GroupBox2, tbTransparency_), 2,
                    0);
    mark->addWidget(tbTransparency_, 2, 1, 1, 3);
    mark->setColumnStretch(1, 1);
    mark->setColumnStretch(3, 1);
    business->addWidget(GroupBox2);
    auto* GroupBox3 = new QGroupBox(tr("Default Advertisement add to output video"), TabSheet3);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* ad = new QGridLayout(GroupBox3);
    edAd_ = new QLineEdit(GroupBox3);
    edAd_->setObjectName(QStringLiteral("edAd"));
    edAd_->setReadOnly(true);
    auto* btnImageAd = pictureButton("btnImageAd", "AddFile.png", GroupBox3);
    auto* btnDeleteAd = pictureButton("btnDeleteAd", "Delete.png", GroupBox3);
    auto* adRow = new QHBoxLayout;
    adRow->addWidget(edAd_, 1);
    adRow->addWidget(btnImageAd);
    adRow->addWidget(btnDeleteAd);
    ad->addWidget(label(tr("Picture File:"), "Label10", GroupBox3, edAd_), 0, 0);
    ad->addLayout(adRow, 0, 1);
    edAdLink_ = new QLineEdit(GroupBox3);
    edAdLink_->setObjectName(QStringLiteral("edAdLink"));
    edAdLink_->setMaxLength(1024);
    ad->addWidget(label(tr("Link:"), "Label11", GroupBox3, edAdLink_), 1, 0);
    ad->addWidget(edAdLink_, 1, 1);
    business->addWidget(GroupBox3);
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
            Record().m_WatermarkFile[0] = 0;
        });
    });
    connect(btnImageAd, &QPushButton::clicked, this, [this] { btnImageAdClick(); });
    connect(btnDeleteAd, &QPushButton::clicked, this, [this] {
        Guarded(FChanging, [&] {
            edAd_->clear();
            Record().m_AdImageFile[0] = 0;
        });
    });
    connect(cmbHPosition_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded(FChanging, [&] { Record().m_WatermarkHAlign = AlignCodeOfIndex(index); });
    });
    connect(cmbVPosition_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded(FChanging, [&] { Record().m_WatermarkVAlign = AlignCodeOfIndex(index); });
    });
    connect(tbTransparency_, &QSlider::valueChanged, this, [this](int value) {
        Guarded(FChanging, [&] { Record().m_WatermarkTransparency = value; });
    });
    connect(edAdLink_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The field keeps 1023 characters and its terminator.
        Guarded(FChanging, [&] { ToField(Record().m_AdLink, text); });
    });
    connect(cmbTemplates_, &QComboBox::currentIndexChanged, this, [this] { cmbTemplatesChange(); });
    connect(cbxUpdate_, &QCheckBox::clicked, this, [this](bool checked) {
        Guarded(FChanging, [&] { Record().m_bNoUpdateCheck = checked ? kFalse : kTrue; });
    });

    if (parent) {
        // Centred on the main window.
        move(parent->geometry().center() - rect().center());
    }
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate() {
    if (!CurrentSettings()) return;
    const Settings& s = Record();
    FChanging = true;
    PageControl1_->setCurrentIndex(0);
    edFolder_->setText(FromField(s.m_OutputFolder));
    cbxWebm_->setChecked(s.m_bWebM != 0);
    cbxMp4_->setChecked(s.m_bMP4 != 0);
    cbxOgg_->setChecked(s.m_bOgg != 0);
    UpdateSupport();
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
    const int count = Low().GetTemplateCount();
    for (int i = 0; i < count; ++i) {
        const TemplateInfo* info = Low().GetTemplate(i);
        cmbTemplates_->addItem(info ? FromField(info->m_Name) : QString());
    }
    cmbTemplates_->setCurrentIndex(
        s.m_DefaultTemplate >= 0 && s.m_DefaultTemplate < count ? s.m_DefaultTemplate : -1);
    edAd_->setText(FromField(s.m_AdImageFile));
    edAdLink_->setText(FromField(s.m_AdLink));
    cbxUpdate_->setVisible(UpdateCheckConfigured());
    cbxUpdate_->setChecked(s.m_bNoUpdateCheck == 0);
    FChanging = false;
    // The preview picture of the default template.
    const int chosen = cmbTemplates_->currentIndex();
    if (chosen >= 0) {
        if (const TemplateInfo* info = Low().GetTemplate(chosen)) {
            FImageTemplete = QImage(FromField(info->m_Preview));
        }
    }
    imgTemplates_->SetImage(&FImageTemplete);
}

void TfrmOptions::UpdateSupport() {
    const bool w = cbxWebm_->isChecked(), m = cbxMp4_->isChecked(), o = cbxOgg_->isChecked();
    for (int row = 0; row < 5; ++row) {
        const TfrmHome::SupportRow r = TfrmHome::SupportFor(row, w, m, o);
        lvSupport_->SetIcon(row, SharedImage(r.image), r.infoTip);
        lvSupport_->item(row)->setText(r.caption);
    }
}

void TfrmOptions::FormatClicked(QCheckBox* box) {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        auto flag = [&](QCheckBox* b) -> int32_t& {
            return b == cbxWebm_ ? s.m_bWebM : b == cbxMp4_ ? s.m_bMP4 : s.m_bOgg;
        };
        flag(box) = Flag(box->isChecked());
        if (s.m_bWebM == 0 && s.m_bMP4 == 0 && s.m_bOgg == 0) {
            // One format is always chosen: taking the last one away chooses the other two.
            for (QCheckBox* other : {cbxWebm_, cbxMp4_, cbxOgg_}) {
                if (other == box) continue;
                flag(other) = kTrue;
                other->setChecked(true);
            }
        }
        UpdateSupport();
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

void TfrmOptions::ShowDefaultSize() {
    spWidth_->setValue(Record().m_Width);
    spHeight_->setValue(Record().m_Height);
}

void TfrmOptions::cmbResolutionChange() {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        const int choice = cmbResolution_->currentIndex();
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

void TfrmOptions::ApplyAspect(int unitWidth, int unitHeight, int step) {
    Guarded(FChanging, [&] {
        Settings& s = Record();
        // Whole units keep both sides multiples of 16 and never make the width smaller.
        const int k = (s.m_Width + step) / unitWidth;
        s.m_Width = unitWidth * k;
        s.m_Height = unitHeight * k;
        ShowDefaultSize();
        lblAspect_->setText(FormatAspect(s.m_Width, s.m_Height, s.m_Resolution == 9));
    });
}

void TfrmOptions::cmbTemplatesChange() {
    Guarded(FChanging, [&] {
        const int index = cmbTemplates_->currentIndex();
        if (index < 0) return;
        Record().m_DefaultTemplate = index;
        imgTemplates_->SetImage(nullptr);
        FImageTemplete = QImage();
        if (const TemplateInfo* info = Low().GetTemplate(index)) {
            FImageTemplete = QImage(FromField(info->m_Preview));
        }
        imgTemplates_->SetImage(&FImageTemplete);
    });
}

void TfrmOptions::btnBrowseClick() {
    if (FChanging) return;
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Select Export Folder:"), edFolder_->text());
    if (!folder.isEmpty()) ChooseFolder(folder);
}

bool TfrmOptions::ChooseFolder(const QString& folder) {
    if (FChanging) return false;
    Settings& s = Record();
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

namespace {

// A chosen default picture: its path fits the field and the engine reads it.
bool AcceptDefaultPicture(QWidget* parent, const QString& file, size_t pathUnits, int* width,
                          int* height) {
    if (static_cast<size_t>(file.size()) >= pathUnits) {
        ShowError(parent,
                  QCoreApplication::translate("TfrmOptions", "The path of the file is too long."));
        return false;
    }
    if (!IsValidImage(file, width, height)) {
        ShowError(parent, QCoreApplication::translate(
                              "TfrmOptions",
                              "Does not support the file or the file is not a valid image file."));
        return false;
    }
    return true;
}

}  // namespace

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
    if (!AcceptDefaultPicture(this, file, std::size(s.m_WatermarkFile), &width, &height)) {
        return false;
    }
    Guarded(FChanging, [&] {
        edWatermark_->setText(file);
        ToField(s.m_WatermarkFile, file);
        s.m_WatermarkImageWidth = width;
        s.m_WatermarkImageHeight = height;
    });
    return true;
}

void TfrmOptions::btnImageAdClick() {
    if (FChanging) return;
    const QString file = QFileDialog::getOpenFileName(this, tr("Select Advertisement Picture"),
                                                      QString(), ImageFilter());
    if (!file.isEmpty()) ChooseAdvertisement(file);
}

bool TfrmOptions::ChooseAdvertisement(const QString& file) {
    if (FChanging) return false;
    Settings& s = Record();
    int width = 0, height = 0;
    if (!AcceptDefaultPicture(this, file, std::size(s.m_AdImageFile), &width, &height)) {
        return false;
    }
    Guarded(FChanging, [&] {
        edAd_->setText(file);
        ToField(s.m_AdImageFile, file);
        s.m_AdImageWidth = width;
        s.m_AdImageHeight = height;
    });
    return true;
}

}  // namespace app
