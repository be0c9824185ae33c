/*
 * Builds the group of three format check boxes, each with an info icon, and a five-row
 * browser-support list below them. ShowFormats sets the boxes from the caller without emitting
 * anything. A user click runs BoxClicked, which applies the at-least-one rule, redraws the list
 * through UpdateSupport, and emits FormatsChanged. SupportFor maps a row and the three flags to
 * the row's caption, tip and picture.
 */
#include "app/FormatGroup.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolTip>

#include "app/ImageResource.h"
#include "app/controls/GraphicsGPImage.h"
#include "app/controls/ListViewEx.h"

namespace app {
namespace {

const QString kWebmHint = QStringLiteral("Firefox 4+\nGoogle Chrome 6+\nOpera 10.6+");
const QString kMp4Hint = QStringLiteral("Internet Explorer 9+\nSafari 3.1+");
const QString kOggHint = QStringLiteral("Firefox 3.5+\nGoogle Chrome 3+\nOpera 10.5+");

constexpr int kSupportRows = 5;

}  // namespace

// Returns a plain struct so the row texts and picture names can be checked without building
// widgets.
FormatGroup::SupportRow FormatGroup::SupportFor(int row, bool w, bool m, bool o) {
    switch (row) {
        case 0:  // Internet Explorer
            // Internet Explorer and Safari depend only on MP4. An unsupported row gets an empty
            // caption and the "2" grey picture.
            return m ? SupportRow{QStringLiteral("9+"), QStringLiteral("Internet Explorer 9+"),
                                  "IE.png"}
                     : SupportRow{QString(), QStringLiteral(" Internet Explorer "), "IE2.png"};
        case 1:  // Firefox
            // OGG is tested before Webm, so with both checked the lower version wins: Firefox
            // shows "3.5+" rather than "4+".
            if (o) return {QStringLiteral("3.5+"), QStringLiteral("Firefox 3.5+"), "FireFox.png"};
            if (w) return {QStringLiteral("4+"), QStringLiteral("Firefox 4+"), "FireFox.png"};
            return {QString(), QStringLiteral("Firefox"), "FireFox2.png"};
        case 2:  // Safari
            return m ? SupportRow{QStringLiteral("3.1+"), QStringLiteral("Safari 3.1+"),
                                  "Safari.png"}
                     : SupportRow{QString(), QStringLiteral("Safari"), "Safari2.png"};
        case 3:  // Google Chrome
            if (o) return {QStringLiteral("3+"), QStringLiteral("Google Chrome 3+"), "Chrome.png"};
            if (w) return {QStringLiteral("6+"), QStringLiteral("Google Chrome 6+"), "Chrome.png"};
            return {QString(), QStringLiteral("Google Chrome"), "Chrome2.png"};
        default:  // Opera
            if (o) return {QStringLiteral("10.5+"), QStringLiteral("Opera 10.5+"), "Opera.png"};
            if (w) return {QStringLiteral("10.6+"), QStringLiteral("Opera 10.6+"), "Opera.png"};
            return {QString(), QStringLiteral("Opera"), "Opera2.png"};
    }
}

FormatGroup::FormatGroup(const QString& title, const char* name, const char* labelName,
                         QWidget* parent)
    : QGroupBox(title, parent) {
    setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(this);
    cbxWebm_ = new QCheckBox(tr("Webm"), this);
    cbxWebm_->setObjectName(QStringLiteral("cbxWebm"));
    cbxMp4_ = new QCheckBox(tr("MP4"), this);
    cbxMp4_->setObjectName(QStringLiteral("cbxMp4"));
    cbxOgg_ = new QCheckBox(tr("OGG"), this);
    cbxOgg_->setObjectName(QStringLiteral("cbxOgg"));
    const QString hints[3] = {kWebmHint, kMp4Hint, kOggHint};
    QCheckBox* boxes[3] = {cbxWebm_, cbxMp4_, cbxOgg_};
    // The boxes sit in columns 0, 2 and 4, each with its icon just right of it; the label and the
    // list below span all six columns.
    for (int i = 0; i < 3; ++i) {
        auto* info = new TGraphicsGPImage(this);
        info->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        info->SetImage(SharedImage("Info.png"));
        info->setFixedSize(18, 18);
        info->setToolTip(hints[i]);
        boxes[i]->setToolTip(hints[i]);
        grid->addWidget(boxes[i], 0, i * 2);
        grid->addWidget(info, 0, i * 2 + 1, Qt::AlignLeft);
        QCheckBox* box = boxes[i];
        // Only clicked is connected, not toggled, so the setChecked calls in ShowFormats and
        // BoxClicked do not re-enter BoxClicked.
        connect(box, &QCheckBox::clicked, this, [this, box] { BoxClicked(box); });
        // A click on an icon shows its hint at once, where the mouse is.
        connect(info, &TGraphicsGPImage::OnClick, this,
                [info] { QToolTip::showText(QCursor::pos(), info->toolTip(), info); });
    }
    auto* label = new QLabel(tr("Browsers support:"), this);
    label->setObjectName(QString::fromLatin1(labelName));
    grid->addWidget(label, 1, 0, 1, 6);
    lvSupport_ = new TListViewEx(this);
    lvSupport_->setObjectName(QStringLiteral("lvSupport"));
    lvSupport_->SetNoScroll(true);
    lvSupport_->SetIconWidth(48);
    lvSupport_->SetIconHeight(48);
    lvSupport_->setFixedHeight(70);
    // One grey item is added for each of the five rows now, because UpdateSupport only replaces
    // items and calls item(row) on them.
    for (int row = 0; row < kSupportRows; ++row) {
        const SupportRow grey = SupportFor(row, false, false, false);
        lvSupport_->AddIcon(QString(), SharedImage(grey.image), QString());
    }
    grid->addWidget(lvSupport_, 2, 0, 1, 6);
}

void FormatGroup::ShowFormats(bool webm, bool mp4, bool ogg) {
    cbxWebm_->setChecked(webm);
    cbxMp4_->setChecked(mp4);
    cbxOgg_->setChecked(ogg);
    UpdateSupport();
}

void FormatGroup::SetChoiceEnabled(bool on) {
    // The info icons are left enabled, so their hints still show while the choice is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{cbxWebm_, cbxMp4_, cbxOgg_, lvSupport_}) {
        w->setEnabled(on);
    }
}

void FormatGroup::BoxClicked(QCheckBox* box) {
    // Example: with only MP4 checked, unchecking MP4 leaves nothing checked, so Webm and OGG are
    // checked and MP4 stays unchecked.
    if (!cbxWebm_->isChecked() && !cbxMp4_->isChecked() && !cbxOgg_->isChecked()) {
        // Taking the last one away chooses the other two.
        for (QCheckBox* other : {cbxWebm_, cbxMp4_, cbxOgg_}) {
            if (other != box) other->setChecked(true);
        }
    }
    UpdateSupport();
    // The flags are read after the rule has run, so listeners never see all three off.
    emit FormatsChanged(cbxWebm_->isChecked(), cbxMp4_->isChecked(), cbxOgg_->isChecked());
}

void FormatGroup::UpdateSupport() {
    // Example: Webm and MP4 checked give IE "9+", Firefox "4+", Safari "3.1+", Chrome "6+" and
    // Opera "10.6+".
    const bool w = cbxWebm_->isChecked(), m = cbxMp4_->isChecked(), o = cbxOgg_->isChecked();
    for (int row = 0; row < kSupportRows; ++row) {
        const SupportRow r = SupportFor(row, w, m, o);
        lvSupport_->SetIcon(row, SharedImage(r.image), r.infoTip);
        lvSupport_->item(row)->setText(r.caption);
    }
}

}  // namespace app
