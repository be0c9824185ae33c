/*
 * Builds the advertisement group box and keeps its widgets consistent. It holds a read-only
 * picture path with add and remove buttons, a link field and, when Design::size is set, width and
 * height spin boxes tied together by a keep-aspect rule. The owner loads values through
 * ShowPicture, ShowLink, SetSizeRange and ShowSize. These raise FChanging around their writes, so
 * the change handlers stay silent and only the user's own edits reach the signals. The picture
 * size stored by ShowPicture feeds both the aspect arithmetic in SideChanged and the hint written
 * by EnableControls, so it has to be set before those run.
 */
#include "app/AdvertisementGroup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

#include "app/Functions.h"
#include "app/controls/GraphicsButton.h"

namespace app {

AdvertisementGroup::AdvertisementGroup(const QString& title, const Design& design, QWidget* parent)
    : QGroupBox(title, parent) {
    setObjectName(QStringLiteral("GroupBox3"));
    auto* grid = new QGridLayout(this);
    auto label = [this](const QString& text, const char* name, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    // The fields right of the labels: one column, or width | "Height:" | height.
    const int span = design.size ? 3 : 1;

    edAd_ = new QLineEdit(this);
    edAd_->setObjectName(QStringLiteral("edAd"));
    edAd_->setReadOnly(true);
    // The add button's object name comes from the design, because each window names it
    // differently.
    btnAddAd_ = MakePictureButton(design.addButtonName, "AddFile.png",
                                  tr("Select Advertisement Picture"), this);
    btnDeleteAd_ = MakePictureButton("btnDeleteAd", "Delete.png", tr("Remove Advertisement"), this);
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(edAd_, 1);
    pictureRow->addWidget(btnAddAd_);
    pictureRow->addWidget(btnDeleteAd_);
    grid->addWidget(label(design.pictureCaption, "Label10", edAd_), 0, 0);
    grid->addLayout(pictureRow, 0, 1, 1, span);

    edAdLink_ = new QLineEdit(this);
    edAdLink_->setObjectName(QStringLiteral("edAdLink"));
    edAdLink_->setMaxLength(1024);
    grid->addWidget(label(tr("Link:"), "Label11", edAdLink_), 1, 0);
    grid->addWidget(edAdLink_, 1, 1, 1, span);
    grid->setColumnStretch(1, 1);

    if (design.size) {
        seWidthAd_ = new QSpinBox(this);
        seWidthAd_->setObjectName(QStringLiteral("seWidthAd"));
        seHeightAd_ = new QSpinBox(this);
        seHeightAd_->setObjectName(QStringLiteral("seHeightAd"));
        // With keyboard tracking off, valueChanged fires only on Return or on leaving the field,
        // not at every digit. The 0..0 range holds both boxes at 0 until SetSizeRange runs.
        for (QSpinBox* s : {seWidthAd_, seHeightAd_}) {
            s->setKeyboardTracking(!design.sizeWhenComplete);
            s->setRange(0, 0);
        }
        grid->addWidget(label(tr("Width:"), "Label2", seWidthAd_), 2, 0);
        grid->addWidget(seWidthAd_, 2, 1);
        grid->addWidget(label(tr("Height:"), "Label4", seHeightAd_), 2, 2);
        grid->addWidget(seHeightAd_, 2, 3);
        cbxKeepScaleAd_ = new QCheckBox(tr("Keep aspect ratio"), this);
        cbxKeepScaleAd_->setObjectName(QStringLiteral("cbxKeepScaleAd"));
        cbxKeepScaleAd_->setChecked(true);
        grid->addWidget(cbxKeepScaleAd_, 3, 1, 1, 3);
        lblSizeHintAd_ = new QLabel(this);
        lblSizeHintAd_->setObjectName(QStringLiteral("lblSizeHintAd"));
        lblSizeHintAd_->setWordWrap(true);
        grid->addWidget(lblSizeHintAd_, 4, 0, 1, 4);
        grid->setColumnStretch(3, 1);
        // Each box tells SideChanged which side the user moved, so that the other side can follow
        // it.
        connect(seWidthAd_, &QSpinBox::valueChanged, this, [this] { SideChanged(true); });
        connect(seHeightAd_, &QSpinBox::valueChanged, this, [this] { SideChanged(false); });
    }

    connect(btnAddAd_, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty name, and then nothing is emitted.
        const QString file = QFileDialog::getOpenFileName(this, tr("Select Advertisement Picture"),
                                                          QString(), ImageFilter());
        if (!file.isEmpty()) emit PictureChosen(file);
    });
    connect(btnDeleteAd_, &QPushButton::clicked, this, &AdvertisementGroup::DeleteClicked);
    // ShowLink raises FChanging around its setText, so a loaded link is not echoed back to the
    // owner as a user change.
    connect(edAdLink_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!FChanging) emit LinkChanged(text);
    });
    connect(edAdLink_, &QLineEdit::editingFinished, this, &AdvertisementGroup::LinkEditingFinished);
}

// Only stores the size. The hint text changes at the next EnableControls. A zero side turns the
// keep-aspect rule off in SideChanged.
void AdvertisementGroup::ShowPicture(const QString& file, int pictureWidth, int pictureHeight) {
    pictureWidth_ = pictureWidth;
    pictureHeight_ = pictureHeight;
    edAd_->setText(file);
}

void AdvertisementGroup::ShowLink(const QString& link) {
    FChanging = true;
    edAdLink_->setText(link);
    FChanging = false;
}

// A null width box means the group was built without size fields, and then this call does nothing.
// The max keeps each upper bound at or above the minimum: minimum 16 with width 8 gives 16..16.
// setRange can clamp the current value and emit valueChanged, and FChanging swallows that.
void AdvertisementGroup::SetSizeRange(int minimum, int width, int height) {
    if (!seWidthAd_) return;
    FChanging = true;
    seWidthAd_->setRange(minimum, std::max(minimum, width));
    seHeightAd_->setRange(minimum, std::max(minimum, height));
    FChanging = false;
}

// setValue clamps to the range from SetSizeRange. FChanging keeps SideChanged from running, so no
// SizeChanged is emitted.
void AdvertisementGroup::ShowSize(int width, int height) {
    if (!seWidthAd_) return;
    FChanging = true;
    seWidthAd_->setValue(width);
    seHeightAd_->setValue(height);
    FChanging = false;
}

void AdvertisementGroup::EnableControls(bool hasPicture, int outputWidth, int outputHeight) {
    btnDeleteAd_->setEnabled(hasPicture);
    edAdLink_->setEnabled(hasPicture);
    if (!seWidthAd_) return;
    // The explicit initializer_list is needed because a braced list of QSpinBox* and QCheckBox*
    // cannot deduce a single element type.
    for (QWidget* w : std::initializer_list<QWidget*>{seWidthAd_, seHeightAd_, cbxKeepScaleAd_}) {
        w->setEnabled(hasPicture);
    }
    // The hint puts the output size first, then the picture size stored by ShowPicture. Without a
    // picture it is cleared.
    lblSizeHintAd_->setText(hasPicture
                                ? tr("Video output size:%1*%2, Advertisement image size:%3*%4")
                                      .arg(outputWidth)
                                      .arg(outputHeight)
                                      .arg(pictureWidth_)
                                      .arg(pictureHeight_)
                                : QString());
}

void AdvertisementGroup::SetAddEnabled(bool on) {
    btnAddAd_->setEnabled(on);
}

QString AdvertisementGroup::link() const {
    return edAdLink_->text();
}

// Setting the other box re-enters this method through valueChanged. FChanging makes that nested
// call return at once, so only the outer call emits SizeChanged.
void AdvertisementGroup::SideChanged(bool width) {
    if (FChanging) return;
    FChanging = true;
    int w = seWidthAd_->value();
    int h = seHeightAd_->value();
    // The rule applies only when "Keep aspect ratio" is checked and both stored picture sides are
    // positive; otherwise each side moves alone. KeptSide takes the moved side first, with the
    // picture's sides swapped for a height change. The emitted w and h are these computed values,
    // which may differ from what a box shows after clamping.
    if (cbxKeepScaleAd_->isChecked() && pictureWidth_ > 0 && pictureHeight_ > 0) {
        if (width) {
            h = KeptSide(w, pictureWidth_, pictureHeight_);
            seHeightAd_->setValue(h);
        } else {
            w = KeptSide(h, pictureHeight_, pictureWidth_);
            seWidthAd_->setValue(w);
        }
    }
    FChanging = false;
    emit SizeChanged(w, h);
}

}  // namespace app
