// An icon list whose items show caller-owned pictures at their natural size, with a caption
// under each and a tip of their own.
#pragma once

#include <QListWidget>
#include <QListWidgetItem>
#include <QString>

class QImage;

namespace app {

// An item of a TListViewEx. Its picture and tip are kept in the item's data (the tip as its
// tool tip), so every item of the list, of this class or not, can carry them, and they go
// with the item.
class TListItemEx : public QListWidgetItem {
public:
    static constexpr int Type = QListWidgetItem::UserType + 1;
    // The data role holding the picture's address.
    static constexpr int ImageRole = Qt::UserRole + 0x4c49;

    TListItemEx(const QString& caption, const QImage* image, const QString& infoTip,
                QListWidget* view = nullptr);

    const QImage* Image() const { return ImageOf(this); }
    QString InfoTip() const { return InfoTipOf(this); }

    static const QImage* ImageOf(const QListWidgetItem* item);
    static QString InfoTipOf(const QListWidgetItem* item);
    // Sets an item's picture and tip; the view redraws the item.
    static void SetData(QListWidgetItem* item, const QImage* image, const QString& infoTip);

    QListWidgetItem* clone() const override;
};

// Read-only icon mode list. Items are laid out on a grid of IconWidth x IconHeight when both are
// positive; the icon room grows to the largest picture added.
class TListViewEx : public QListWidget {
    Q_OBJECT
public:
    explicit TListViewEx(QWidget* parent = nullptr);

    // No scroll bars, and the wheel does not scroll.
    bool NoScroll() const { return noScroll_; }
    void SetNoScroll(bool noScroll);

    int IconWidth() const { return iconWidth_; }
    void SetIconWidth(int width);
    int IconHeight() const { return iconHeight_; }
    void SetIconHeight(int height);

    // Adds an item at the end; the list owns it.
    TListItemEx* AddIcon(const QString& caption, const QImage* image, const QString& infoTip);
    // Gives the item at `index` its picture and tip (whatever it carried before, if anything).
    // Does nothing for an index out of range.
    void SetIcon(int index, const QImage* image, const QString& infoTip);

    const QImage* ItemImage(int index) const;
    QString ItemInfoTip(int index) const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void ApplyGrid();
    void FitIcon(const QImage* image);

    bool noScroll_ = false;
    int iconWidth_ = 0;
    int iconHeight_ = 0;
};

}  // namespace app
