// The icon list: each item's picture at its natural size in the icon room, its tip on hover,
// pictures given to items that had none.
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "app/controls/ListViewEx.h"

using app::TListItemEx;
using app::TListViewEx;

namespace {

// Every pixel gets the same colour, so the pixel checks can look for that exact value in a
// screenshot.
QImage Solid(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Screenshots go to the folder named by REELWRIGHT_TESTS, or to the working directory when that
// variable is not set.
QString OutputFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

// The bounding box of the pixels of one colour in a shot of the view's viewport, and how many
// there are.
QRect ColourBox(const QImage& shot, QColor colour, int* count) {
    // A default QRect is null, and uniting it with the first 1x1 match gives that match. When no
    // pixel matches, the box stays null and the count stays 0.
    QRect box;
    *count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Only exact matches count, so pixels blended at an edge are left out of both the box
            // and the count.
            if (shot.pixelColor(x, y) == colour) {
                box |= QRect(x, y, 1, 1);
                ++*count;
            }
        }
    }
    return box;
}

}  // namespace

class ListViewExTest : public QObject {
    Q_OBJECT
private slots:
    // AddIcon returns the item it appended. The item's own getters and the view's index getters
    // must agree, and the tip must also be in the item's ToolTipRole data.
    void addedItemsCarryPictureAndTip() {
        const QImage picture = Solid(QSize(24, 24), Qt::red);
        TListViewEx view;
        TListItemEx* item =
            view.AddIcon(QStringLiteral("Movie"), &picture, QStringLiteral("A tip"));
        QCOMPARE(view.count(), 1);
        QCOMPARE(view.item(0), item);
        QCOMPARE(item->text(), QStringLiteral("Movie"));
        // The pointers themselves are compared, so the item returns the address it was given. The
        // picture is declared before the view so that it outlives it.
        QCOMPARE(item->Image(), &picture);
        QCOMPARE(item->InfoTip(), QStringLiteral("A tip"));
        QCOMPARE(item->data(Qt::ToolTipRole).toString(), QStringLiteral("A tip"));
        QCOMPARE(view.ItemImage(0), &picture);
        QCOMPARE(view.ItemInfoTip(0), QStringLiteral("A tip"));
    }

    void theTipShowsOnHover() {
        const QImage picture = Solid(QSize(24, 24), Qt::red);
        TListViewEx view;
        view.resize(300, 200);
        view.AddIcon(QStringLiteral("One"), &picture, QStringLiteral("First tip"));
        view.AddIcon(QStringLiteral("Two"), &picture, QStringLiteral("Second tip"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The second item is the one hovered, so a tip looked up at the wrong index would show the
        // first tip instead.
        const QPoint over = view.visualItemRect(view.item(1)).center();
        QHelpEvent help(QEvent::ToolTip, over, view.viewport()->mapToGlobal(over));
        QApplication::sendEvent(view.viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Second tip"));
        QToolTip::hideText();
    }

    // An item added with the plain addItem has no picture and an empty tip until SetIcon gives it
    // both.
    void setIconGivesAPlainItemItsData() {
        const QImage picture = Solid(QSize(20, 20), Qt::blue);
        TListViewEx view;
        view.resize(300, 200);
        view.addItem(QStringLiteral("plain"));
        QCOMPARE(view.ItemImage(0), nullptr);
        QVERIFY(view.ItemInfoTip(0).isEmpty());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.SetIcon(0, &picture, QStringLiteral("now with a tip"));
        QCOMPARE(view.ItemImage(0), &picture);
        QCOMPARE(view.ItemInfoTip(0), QStringLiteral("now with a tip"));
        QCOMPARE(TListItemEx::ImageOf(view.item(0)), &picture);

        // Drawn at its natural size, centred across the item, above the caption.
        const QImage shot =
            view.viewport()
                ->grab()
                .toImage()
                .scaled(view.viewport()->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
        // The grab above is scaled back to the viewport's size with FastTransformation, so its
        // pixels are not blended, and then converted to RGB32 so colours compare exactly.
        int count = 0;
        const QRect box = ColourBox(shot, Qt::blue, &count);
        // A 20x20 box holding exactly 400 blue pixels means the picture is drawn unscaled and
        // whole.
        QCOMPARE(box.size(), QSize(20, 20));
        QCOMPARE(count, 400);
        const QRect item = view.visualItemRect(view.item(0));
        QVERIFY(item.contains(box));
        // A difference of one pixel is allowed because halving the room left beside the picture
        // can round.
        QVERIFY(qAbs(box.center().x() - item.center().x()) <= 1);
        // captionTop starts one row below the item, which means not found. It takes the first row,
        // from the top, with a pixel whose lightness is under 110. Pure blue has a lightness of
        // 127, so the picture itself is never taken for the caption.
        int captionTop = item.bottom() + 1;
        for (int y = item.top(); y <= item.bottom() && captionTop > item.bottom(); ++y) {
            for (int x = item.left(); x <= item.right(); ++x) {
                if (shot.pixelColor(x, y).lightness() < 110) {
                    captionTop = y;
                    break;
                }
            }
        }
        QVERIFY(captionTop <= item.bottom());
        QVERIFY(captionTop > box.bottom());

        // Out of range: nothing.
        view.SetIcon(5, &picture, QStringLiteral("none"));
        // Index 5 is past the only item, so nothing is added and the count stays 1.
        QCOMPARE(view.count(), 1);
    }

    // The grid is valid only while both the icon width and the icon height are set. Setting the
    // width back to 0 invalidates it again.
    void gridAndScrolling() {
        TListViewEx view;
        QVERIFY(!view.gridSize().isValid());
        view.SetIconWidth(90);
        QVERIFY(!view.gridSize().isValid());
        view.SetIconHeight(70);
        QCOMPARE(view.gridSize(), QSize(90, 70));
        view.SetIconWidth(0);
        QVERIFY(!view.gridSize().isValid());

        view.SetNoScroll(true);
        QVERIFY(view.NoScroll());
        QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // This test saves a screenshot for a person to check. It covers three sizes, an item without a
    // picture, and a selected item with an empty tip.
    void pictures() {
        const QImage small = Solid(QSize(16, 16), QColor(220, 40, 40));
        const QImage large = Solid(QSize(48, 36), QColor(40, 80, 200));
        const QImage square = Solid(QSize(32, 32), QColor(40, 170, 60));
        TListViewEx view;
        view.resize(360, 160);
        view.SetIconWidth(80);
        view.SetIconHeight(80);
        view.SetNoScroll(true);
        view.AddIcon(QStringLiteral("Small"), &small, QStringLiteral("16 x 16"));
        view.AddIcon(QStringLiteral("Large picture"), &large, QStringLiteral("48 x 36"));
        view.AddIcon(QStringLiteral("Square"), &square, QStringLiteral("32 x 32"));
        view.addItem(QStringLiteral("No picture"));
        view.AddIcon(QStringLiteral("Selected"), &square, QString())->setSelected(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.grab().save(OutputFolder() + "/controls-listview.png"));
    }
};

QTEST_MAIN(ListViewExTest)
#include "ListViewExTest.moc"
