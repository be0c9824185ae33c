/*
 * Icon-mode list whose items hold a picture's address in a custom data role and a tip as their
 * tool tip. TListItemEx::SetData writes both onto any QListWidgetItem, and ImageOf and InfoTipOf
 * read them back. PictureDelegate has the style draw each item with an empty decoration room, then
 * draws the picture centred in that room. TListViewEx grows its icon size to the largest picture
 * passed to AddIcon or SetIcon. It uses a grid once both icon dimensions are positive and can turn
 * off scrolling.
 */
#include "app/controls/ListViewEx.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "app/controls/Picture.h"

namespace app {

using controls::DrawPicture;
using controls::HasPicture;
using controls::PictureSize;

namespace {

const QImage* ImageFromData(const QVariant& data) {
    // The address is stored as an integer; a missing role converts to 0, which reads back as null.
    return reinterpret_cast<const QImage*>(data.value<quintptr>());
}

// Lays items out as if they had an icon of the view's icon size; paints the item's picture at
// its natural size, centred in that room.
class PictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        // Dispatches to the override below, which clears the icon and forces a decoration room.
        initStyleOption(&item, index);
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Draws background, selection and caption; the decoration room stays empty.
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const QImage* image = ImageFromData(index.data(TListItemEx::ImageRole));
        if (!HasPicture(image)) return;
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
        const QSize size = PictureSize(*image);
        // Example: a 48x48 room at (10,5) and a 32x16 picture give (18,21).
        const QPoint at(room.x() + (room.width() - size.width()) / 2,
                        room.y() + (room.height() - size.height()) / 2);
        painter->save();
        // The clip keeps a picture larger than its room inside its own item; save and restore stop
        // the clip from leaking into later painting.
        painter->setClipRect(item.rect);
        DrawPicture(*painter, at, *image, widget);
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Forcing a decoration on items with no picture lets every item reserve the same room, so
        // captions line up.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon();
    }
};

}  // namespace

TListItemEx::TListItemEx(const QString& caption, const QImage* image, const QString& infoTip,
                         QListWidget* view)
    : QListWidgetItem(caption, view, Type) {
    SetData(this, image, infoTip);
}

const QImage* TListItemEx::ImageOf(const QListWidgetItem* item) {
    // A null item, e.g. from an out-of-range index, gives null.
    return item ? ImageFromData(item->data(ImageRole)) : nullptr;
}

QString TListItemEx::InfoTipOf(const QListWidgetItem* item) {
    return item ? item->toolTip() : QString();
}

void TListItemEx::SetData(QListWidgetItem* item, const QImage* image, const QString& infoTip) {
    item->setData(ImageRole, QVariant::fromValue(reinterpret_cast<quintptr>(image)));
    item->setToolTip(infoTip);
}

QListWidgetItem* TListItemEx::clone() const {
    // Copying the item copies its data roles, so the clone points at the same picture.
    return new TListItemEx(*this);
}

TListViewEx::TListViewEx(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    // Static movement stops items being dragged around; Adjust lays them out again when the view
    // is resized.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    setItemDelegate(new PictureDelegate(this));
}

void TListViewEx::SetNoScroll(bool noScroll) {
    noScroll_ = noScroll;
    const Qt::ScrollBarPolicy policy = noScroll ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void TListViewEx::SetIconWidth(int width) {
    iconWidth_ = width;
    ApplyGrid();
}

void TListViewEx::SetIconHeight(int height) {
    iconHeight_ = height;
    ApplyGrid();
}

void TListViewEx::ApplyGrid() {
    // An invalid size drops the grid, so items go back to their own sizes.
    setGridSize(iconWidth_ > 0 && iconHeight_ > 0 ? QSize(iconWidth_, iconHeight_) : QSize());
}

void TListViewEx::FitIcon(const QImage* image) {
    if (!HasPicture(image)) return;
    // expandedTo only grows: a 32x32 icon size and a 48x24 picture give 48x32, and later smaller
    // pictures never shrink it.
    const QSize wanted = iconSize().expandedTo(PictureSize(*image));
    if (wanted != iconSize()) setIconSize(wanted);
}

TListItemEx* TListViewEx::AddIcon(const QString& caption, const QImage* image,
                                  const QString& infoTip) {
    FitIcon(image);
    return new TListItemEx(caption, image, infoTip, this);
}

void TListViewEx::SetIcon(int index, const QImage* image, const QString& infoTip) {
    QListWidgetItem* target = item(index);
    // item() returns null outside the range, so nothing changes.
    if (target == nullptr) return;
    FitIcon(image);
    TListItemEx::SetData(target, image, infoTip);
}

const QImage* TListViewEx::ItemImage(int index) const {
    return TListItemEx::ImageOf(item(index));
}

QString TListViewEx::ItemInfoTip(int index) const {
    return TListItemEx::InfoTipOf(item(index));
}

void TListViewEx::wheelEvent(QWheelEvent* event) {
    if (noScroll_) {
        // The ignored event goes on to the parent, which may scroll instead.
        event->ignore();
        return;
    }
    QListWidget::wheelEvent(event);
}

}  // namespace app
