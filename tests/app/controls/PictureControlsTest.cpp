// The picture controls: where each puts its picture and text, what state shows which picture,
// and the click and group behaviour around them.
#include <QApplication>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/controls/GraphicsButton.h"
#include "app/controls/GraphicsCheckButton.h"
#include "app/controls/GraphicsGPImage.h"
#include "app/controls/GraphicsGroupRadio.h"

using app::TGraphicsButton;
using app::TGraphicsCheckButton;
using app::TGraphicsGPImage;
using app::TGraphicsGroupRadio;

namespace {

// Builds an image filled with one colour at the given device pixel ratio. At ratio 2 a 32x32 image
// reports a 16x16 logical size, so the double-density rows still expect a 16x16 picture on screen.
QImage Solid(QSize size, QColor color, qreal ratio = 1.0) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Saved pictures go to the folder named by REELWRIGHT_TESTS, or to the current directory when it
// is unset.
QString OutputFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

// The widget as drawn, one pixel per device-independent pixel.
QImage Shot(QWidget& widget) {
    // grab() renders at the screen's pixel ratio. Scaling back to the widget size with
    // FastTransformation picks whole pixels instead of blending them, so exact colour comparisons
    // such as QColor(Qt::red) still hold on high-density screens.
    QImage shot = widget.grab().toImage();
    if (shot.devicePixelRatio() != 1.0) {
        shot = shot.scaled(widget.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Dropping alpha gives every shot one format, so two shots compare equal with QCOMPARE and
    // pixels compare against opaque colours.
    return shot.convertToFormat(QImage::Format_RGB32);
}

bool IsInk(QColor color) {
    // Lightness is on a 0 to 255 scale. Black text at 0 counts as ink, but pure red at (255 + 0) /
    // 2 = 127 does not, so a red picture is never mistaken for text.
    return color.lightness() < 110;
}

// Columns from `from` to `to` (exclusive) of a shot that hold dark text pixels.
QList<int> InkColumns(const QImage& shot, int from, int to) {
    // Three rows at the top and bottom are skipped so the control's edge is not read as text. Each
    // column is listed at most once, because the search breaks at its first ink pixel, and columns
    // come out in ascending order.
    QList<int> columns;
    for (int x = from; x < to; ++x) {
        for (int y = 3; y < shot.height() - 3; ++y) {
            if (IsInk(shot.pixelColor(x, y))) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

}  // namespace

class PictureControlsTest : public QObject {
    Q_OBJECT
private slots:
    // With a caption the picture sits at x 5. Without one it is centred: (100 - 16) / 2 = 42 and
    // (30 - 16) / 2 = 7. Odd differences round down: 59 / 2 = 29 and 9 / 2 = 4. A picture larger
    // than the button gets negative offsets: (20 - 30) / 2 = -5 and (20 - 24) / 2 = -2.
    void buttonPicturePlacement_data() {
        QTest::addColumn<QSize>("button");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("caption") << QSize(100, 30) << QSize(16, 16) << true << QPoint(5, 7);
        QTest::newRow("no caption") << QSize(100, 30) << QSize(16, 16) << false << QPoint(42, 7);
        QTest::newRow("odd halves round down")
            << QSize(75, 25) << QSize(16, 16) << false << QPoint(29, 4);
        QTest::newRow("larger than the button")
            << QSize(20, 20) << QSize(30, 24) << false << QPoint(-5, -2);
    }
    // ImagePosition is static, so the placement is checked without creating or painting a widget.
    void buttonPicturePlacement() {
        QFETCH(QSize, button);
        QFETCH(QSize, image);
        QFETCH(bool, caption);
        QFETCH(QPoint, at);
        QCOMPARE(TGraphicsButton::ImagePosition(button, image, caption), at);
    }

    void buttonDrawsItsPictureWhereItBelongs_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("caption") << QStringLiteral("    Open") << 1.0;
        QTest::newRow("no caption") << QString() << 1.0;
        QTest::newRow("caption, double-density picture") << QStringLiteral("    Open") << 2.0;
        QTest::newRow("no caption, double-density picture") << QString() << 2.0;
    }
    void buttonDrawsItsPictureWhereItBelongs() {
        QFETCH(QString, caption);
        QFETCH(qreal, ratio);
        // QSize * ratio makes the pixel size 32x32 at ratio 2, while the logical size stays 16x16.
        const QImage picture = Solid(QSize(16, 16) * ratio, Qt::red, ratio);
        TGraphicsButton button(caption);
        button.resize(120, 30);
        button.SetImage(&picture);
        // The expected spot comes from the same static helper, with the logical 16x16 size, so
        // this checks that painting agrees with ImagePosition.
        const QPoint at =
            TGraphicsButton::ImagePosition(button.size(), QSize(16, 16), !caption.isEmpty());
        const QImage shot = Shot(button);
        // The square's first and last pixels must be red, and pixels past its right and bottom
        // edges must not be. A picture drawn at its pixel size (32x32 at ratio 2) would fail this.
        QCOMPARE(shot.pixelColor(at), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(at + QPoint(15, 15)), QColor(Qt::red));
        QVERIFY(shot.pixelColor(at + QPoint(17, 8)) != QColor(Qt::red));
        QVERIFY(shot.pixelColor(at + QPoint(8, 17)) != QColor(Qt::red));
        // The caption is written beside the picture, never over it.
        const QList<int> ink = InkColumns(shot, at.x() + 16, button.width() - 4);
        // Ink appears right of the picture exactly when there is a caption.
        QCOMPARE(ink.isEmpty(), caption.isEmpty());
        // The first ink column must lie strictly past the picture's right edge at at.x() + 16.
        if (!ink.isEmpty()) QVERIFY(ink.first() > at.x() + 16);
    }

    // Pure red has saturation 255. Below 60 means the disabled button draws the picture greyed. On
    // failure the colour's name is printed.
    void aDisabledButtonGreysItsPicture() {
        const QImage picture = Solid(QSize(16, 16), Qt::red);
        TGraphicsButton button;
        button.resize(40, 30);
        button.SetImage(&picture);
        button.setEnabled(false);
        const QColor shown = Shot(button).pixelColor(
            TGraphicsButton::ImagePosition(button.size(), QSize(16, 16), false) + QPoint(8, 8));
        QVERIFY2(shown.saturation() < 60, qPrintable(shown.name()));
    }

    // An empty QImage must draw exactly like no picture at all, and the caption must still show
    // between columns 4 and 95.
    void noPictureIsAPlainButton() {
        const QImage empty;
        TGraphicsButton button(QStringLiteral("Open"));
        button.resize(100, 30);
        button.SetImage(&empty);
        const QImage withEmpty = Shot(button);
        button.SetImage(nullptr);
        QCOMPARE(Shot(button), withEmpty);
        QVERIFY(!InkColumns(withEmpty, 4, 96).isEmpty());
    }

    // The picture is scaled down to fit with its aspect ratio kept, but never scaled up, and it is
    // centred. For 100x50 in 50x50 the scale is 0.5, giving 50x25 at y (50 - 25) / 2 = 12.5. For
    // 100x50 in 80x60 the scale is 0.8, giving 80x40 at y 10. For 40x120 in 80x60 the scale is
    // 0.5, giving 20x60 at x 30. An empty picture gives a null rect.
    void pictureBoxTargetRect_data() {
        QTest::addColumn<QSizeF>("control");
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("target");
        QTest::newRow("wide picture, square box")
            << QSizeF(50, 50) << QSizeF(100, 50) << QRectF(0, 12.5, 50, 25);
        QTest::newRow("fits: natural size, centred")
            << QSizeF(200, 200) << QSizeF(100, 50) << QRectF(50, 75, 100, 50);
        QTest::newRow("exact fit") << QSizeF(100, 50) << QSizeF(100, 50) << QRectF(0, 0, 100, 50);
        QTest::newRow("tall picture, wide box")
            << QSizeF(100, 50) << QSizeF(50, 100) << QRectF(37.5, 0, 25, 50);
        QTest::newRow("too wide only")
            << QSizeF(80, 60) << QSizeF(100, 50) << QRectF(0, 10, 80, 40);
        QTest::newRow("too high only")
            << QSizeF(80, 60) << QSizeF(40, 120) << QRectF(30, 0, 20, 60);
        QTest::newRow("empty picture") << QSizeF(80, 60) << QSizeF(0, 0) << QRectF();
    }
    void pictureBoxTargetRect() {
        QFETCH(QSizeF, control);
        QFETCH(QSizeF, image);
        QFETCH(QRectF, target);
        QCOMPARE(TGraphicsGPImage::TargetRect(control, image), target);
    }

    // The 100x50 picture lands at (0, 12.5, 50, 25), so (25, 25) is blue and (25, 5) lies above
    // it. Without a border the corner is not black. After SetBoder(true) the corners and edge
    // points are black, and the centre is still blue.
    void pictureBoxDrawsBorderAndPicture() {
        const QImage picture = Solid(QSize(100, 50), Qt::blue);
        TGraphicsGPImage box;
        box.resize(50, 50);
        box.SetImage(&picture);
        QImage shot = Shot(box);
        QCOMPARE(shot.pixelColor(25, 25), QColor(Qt::blue));
        QVERIFY(shot.pixelColor(25, 5) != QColor(Qt::blue));  // above the scaled picture
        QVERIFY(shot.pixelColor(0, 0) != QColor(Qt::black));

        box.SetBoder(true);
        shot = Shot(box);
        for (QPoint edge : {QPoint(0, 0), QPoint(49, 49), QPoint(0, 30), QPoint(49, 5)}) {
            QCOMPARE(shot.pixelColor(edge), QColor(Qt::black));
        }
        QCOMPARE(shot.pixelColor(25, 25), QColor(Qt::blue));
    }

    // The box starts with no focus. Connecting the spy to OnClick is what gives it tab focus.
    void pictureBoxClicks() {
        TGraphicsGPImage box;
        box.resize(40, 40);
        QCOMPARE(box.focusPolicy(), Qt::NoFocus);
        QSignalSpy clicks(&box, &TGraphicsGPImage::OnClick);
        QVERIFY(box.focusPolicy() & Qt::TabFocus);  // a listener makes it a tab stop
        // Only the left button counts. A press at (5, 5) released at (60, 5), beyond the 40-pixel
        // width, emits nothing. Space emits like a click.
        QTest::mouseClick(&box, Qt::RightButton);
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        // Released outside: no click.
        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
        QCOMPARE(clicks.count(), 1);
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(clicks.count(), 2);
    }

    // SetImages takes the down picture first and the up picture second. The button starts up, so
    // it shows blue.
    void checkButtonShowsThePictureOfItsState() {
        const QImage down = Solid(QSize(12, 12), Qt::green);
        const QImage up = Solid(QSize(12, 12), Qt::blue);
        TGraphicsCheckButton button;
        button.resize(30, 30);
        button.SetImages(&down, &up);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QVERIFY(!button.Down());
        QCOMPARE(Shot(button).pixelColor(15, 15), QColor(Qt::blue));

        // SetDown(true) checks the button without emitting clicked, as the zero count below shows.
        button.SetDown(true);
        QVERIFY(button.Down());
        QVERIFY(button.isChecked());
        QCOMPARE(Shot(button).pixelColor(15, 15), QColor(Qt::green));
        // A 12x12 picture in a 30x30 button is centred at offset 9.
        QCOMPARE(Shot(button).pixelColor(9, 9), QColor(Qt::green));  // (30 - 12) / 2
        QCOMPARE(clicked.count(), 0);

        // A click toggles it: each button is a group of its own with all up allowed.
        QTest::mouseClick(&button, Qt::LeftButton);
        // The mouse click toggles the button up and Space toggles it down again. Only these two
        // emit clicked, so the count is 2.
        QVERIFY(!button.Down());
        QCOMPARE(Shot(button).pixelColor(15, 15), QColor(Qt::blue));
        QTest::keyClick(&button, Qt::Key_Space);
        QVERIFY(button.Down());
        QCOMPARE(clicked.count(), 2);
    }

    // Three radios share one parent and have no QButtonGroup. The window is shown and exposed so
    // that mouse clicks reach the widgets.
    void radiosAreExclusiveAmongSiblings() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        TGraphicsGroupRadio* radios[3];
        for (auto*& radio : radios) {
            radio = new TGraphicsGroupRadio(&window);
            layout->addWidget(radio);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // setChecked on radio 0, then a click on radio 1, moves the check. Clicking radio 1 again
        // leaves it checked, and setChecked on radio 2 unchecks radio 1 as well.
        radios[0]->setChecked(true);
        QTest::mouseClick(radios[1], Qt::LeftButton);
        QVERIFY(!radios[0]->isChecked());
        QVERIFY(radios[1]->isChecked());
        // Clicking the checked one keeps it checked.
        QTest::mouseClick(radios[1], Qt::LeftButton);
        QVERIFY(radios[1]->isChecked());
        QVERIFY(!radios[0]->isChecked() && !radios[2]->isChecked());
        radios[2]->setChecked(true);
        QVERIFY(!radios[1]->isChecked());

        // The arrow keys move to a neighbour and check it.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        radios[2]->setFocus();
        QTest::keyClick(radios[2], Qt::Key_Up);
        QVERIFY(radios[1]->hasFocus());
        QVERIFY(radios[1]->isChecked());
        QVERIFY(!radios[2]->isChecked());
    }

    // When buttons belong to groups, only the group decides exclusivity. Checking b unchecks a but
    // not c, and checking d unchecks c but leaves b checked.
    void radiosFollowTheirButtonGroup() {
        // Two groups under one parent: each exclusive on its own.
        QWidget window;
        QButtonGroup first, second;
        TGraphicsGroupRadio a(&window), b(&window), c(&window), d(&window);
        first.addButton(&a);
        first.addButton(&b);
        second.addButton(&c);
        second.addButton(&d);
        a.setChecked(true);
        c.setChecked(true);
        b.setChecked(true);
        QVERIFY(!a.isChecked());
        QVERIFY(c.isChecked());
        d.setChecked(true);
        QVERIFY(!c.isChecked());
        QVERIFY(b.isChecked());
    }

    void radioPlacesPictureAndText() {
        // The picture goes at x = the left margin, vertically centred: (30 - 16) / 2 = 7 and (25 -
        // 16) / 2 = 4. The text starts at margin + picture width + 16: 16 + 16 + 16 = 48 and 8 +
        // 24 + 16 = 48.
        QCOMPARE(TGraphicsGroupRadio::ImagePosition(30, QSize(16, 16), 16), QPoint(16, 7));
        QCOMPARE(TGraphicsGroupRadio::ImagePosition(25, QSize(16, 16), 4), QPoint(4, 4));
        QCOMPARE(TGraphicsGroupRadio::TextLeft(QSize(16, 16), 16), 48);
        QCOMPARE(TGraphicsGroupRadio::TextLeft(QSize(24, 10), 8), 48);

        const QImage picture = Solid(QSize(16, 16), Qt::red);
        TGraphicsGroupRadio radio;
        // The default left margin is 16, so the 16x16 picture covers x 16 to 31 and y 7 to 22.
        QCOMPARE(radio.ImageLeft(), 16);
        radio.resize(140, 30);
        radio.SetImage(&picture, QStringLiteral("Web page"));
        QImage shot = Shot(radio);
        QCOMPARE(shot.pixelColor(16, 7), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(31, 22), QColor(Qt::red));
        QVERIFY(shot.pixelColor(15, 15) != QColor(Qt::red));
        QVERIFY(shot.pixelColor(32, 15) != QColor(Qt::red));
        const QList<int> ink = InkColumns(shot, 33, 136);
        QVERIFY(!ink.isEmpty());
        // The text's first ink may sit a pixel or two right of 48 because of the glyph's own side
        // bearing.
        QVERIFY2(ink.first() >= 48 && ink.first() <= 50, qPrintable(QString::number(ink.first())));

        // With a left margin of 4 and no text, the picture moves to x 4, and nothing dark appears
        // from column 21 on.
        radio.SetImageLeft(4);
        radio.SetImage(&picture, QString());
        shot = Shot(radio);
        QCOMPARE(shot.pixelColor(4, 7), QColor(Qt::red));
        QVERIFY(InkColumns(shot, 21, 136).isEmpty());
    }

    // The only check is that the picture is saved. The second check button is set down, so it
    // shows its green picture beside the first one's blue.
    void pictures() {
        // The picture controls side by side, for a person to check.
        const QImage red = Solid(QSize(16, 16), QColor(220, 40, 40));
        const QImage green = Solid(QSize(20, 20), QColor(40, 170, 60));
        const QImage blue = Solid(QSize(20, 20), QColor(40, 80, 200));
        const QImage wide = Solid(QSize(120, 40), QColor(230, 160, 20));
        QWidget window;
        window.resize(460, 170);
        TGraphicsButton open(QStringLiteral("    Open file"), &window);
        open.setGeometry(10, 10, 120, 30);
        open.SetImage(&red);
        TGraphicsButton plain(&window);
        plain.setGeometry(140, 10, 40, 30);
        plain.SetImage(&red);
        TGraphicsButton off(QStringLiteral("    Disabled"), &window);
        off.setGeometry(190, 10, 120, 30);
        off.SetImage(&red);
        off.setEnabled(false);
        TGraphicsCheckButton check(&window);
        check.setGeometry(320, 10, 32, 32);
        check.SetImages(&green, &blue);
        TGraphicsCheckButton checked(&window);
        checked.setGeometry(360, 10, 32, 32);
        checked.SetImages(&green, &blue);
        checked.SetDown(true);
        TGraphicsGroupRadio web(&window), file(&window);
        web.setGeometry(10, 55, 150, 32);
        web.SetImage(&red, QStringLiteral("Web page"));
        file.setGeometry(10, 92, 150, 32);
        file.SetImage(&red, QStringLiteral("Local file"));
        file.setChecked(true);
        TGraphicsGPImage logo(&window), fits(&window);
        logo.setGeometry(180, 55, 80, 80);
        logo.SetImage(&wide);
        logo.SetBoder(true);
        fits.setGeometry(280, 55, 170, 80);
        fits.SetImage(&wide);
        fits.SetBoder(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.grab().save(OutputFolder() + "/controls-pictures.png"));
    }
};

QTEST_MAIN(PictureControlsTest)
#include "PictureControlsTest.moc"
