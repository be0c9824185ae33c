// The watermark panel in the main window against the real engine: fitting a chosen picture into
// the output frame, alignment and its release, the spin edits, removing, refusing pictures, the
// transparency in the processed frame and dragging the watermark in the preview.
#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "app/Application.h"
#include "app/Functions.h"
#include "app/Home.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/PreviewHost.h"
#include "app/Watermark.h"
#include "app/controls/GraphicsGroupRadio.h"
#include "flash/swf/ShapeBuilder.h"
#include "mervane/Bind.h"
#include "tests/app/support/AppTest.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;

namespace {

constexpr QRgb kBackground = 0xFF204080;

QString OutputFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

// A still movie of 160 x 120 in the background colour with a yellow 20 x 20 square at the top
// left.
QString WriteMovie(const testing_support::TempDir& dir) {
    using namespace flash::swf;
    testing_support::MovieBuilder movie(160, 120, 25, 60);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(kBackground & 0xFFFFFF)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, 400, 400);
    movie.Add(square.Build(1));
    // Every frame places the square again where it was (a file too small is not taken as a movie).
    for (int f = 0; f < 60; ++f) {
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, Matrix{})
            .ShowFrame();
    }
    const std::string path = dir.File("still.swf");
    testing_support::WriteBytes(path, movie.Write());
    return QString::fromStdString(path);
}

// A solid opaque picture saved as PNG.
QString WritePicture(const testing_support::TempDir& dir, const std::string& name, int w, int h,
                     QRgb colour = 0xFFFF0000) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QString::fromStdString(dir.File(name));
    if (!image.save(path, "PNG")) qFatal("cannot write %s", name.c_str());
    return path;
}

}  // namespace

class WatermarkTest : public QObject {
    Q_OBJECT

private:
    testing_support::TempDir dir_;
    TfrmMain* main_ = nullptr;
    TfrmWatermark* panel_ = nullptr;
    TaskInfo* task_ = nullptr;
    app_test::MessageBoxes boxes_;
    QString wide_, tall_, small_, red_;

    QSpinBox* spin(const char* name) { return Find<QSpinBox>(panel_, name); }
    TGraphicsGroupRadio* align(const char* name) { return Find<TGraphicsGroupRadio>(panel_, name); }
    QString label(const char* name) { return Find<QLabel>(panel_, name)->text(); }
    // The settings panel's resolution choice (the output size changes as a user changes it).
    void ChooseResolution(int choice) {
        main_->SetCurrentControl(0);
        Find<QComboBox>(main_->home(), "cmbResolution")->setCurrentIndex(choice);
        main_->SetCurrentControl(2);
    }
    // Types a value into a spin edit as a user does.
    void Type(QSpinBox* box, int value) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }

private slots:
    void initTestCase() {
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        QVERIFY(main_->LoadFlashFile(WriteMovie(dir_)));
        task_ = CurrentTask();
        QVERIFY(task_);
        // The settings panel's "Business" button leads to the panel.
        auto* business = Find<QPushButton>(main_->home(), "btnWater");
        QCOMPARE(business->text(), QString("Business"));
        QVERIFY(business->isEnabled());
        QTest::qWait(50);
        QVERIFY(main_->grab().save(OutputFolder() + "/watermark-home.png"));
        QTest::mouseClick(business, Qt::LeftButton);
        panel_ = main_->watermark();
        QVERIFY(panel_->isVisible());
        QVERIFY(!main_->home()->isVisible());
        QVERIFY(Find<QAction>(main_, "miWater")->isChecked());
        wide_ = WritePicture(dir_, "wide.png", 1000, 500);
        tall_ = WritePicture(dir_, "tall.png", 500, 1000);
        small_ = WritePicture(dir_, "small.png", 100, 50);
        red_ = WritePicture(dir_, "red.png", 40, 30);
    }

    void cleanupTestCase() {
        main_->close();
        delete main_;
    }

    void picturesFitIntoTheOutputFrame() {
        ChooseResolution(4);  // 640 x 480
        QCOMPARE(task_->m_Width, 640);
        CurrentSettings()->m_WatermarkHAlign = 1;
        CurrentSettings()->m_WatermarkVAlign = 1;
        struct Case {
            QString file;
            int width, height;
        } cases[] = {{wide_, 640, 320}, {tall_, 240, 480}, {small_, 100, 50}};
        for (const Case& c : cases) {
            QVERIFY(panel_->AddWatermark(c.file));
            QCOMPARE(task_->m_WatermarkWidth, c.width);
            QCOMPARE(task_->m_WatermarkHeight, c.height);
            QCOMPARE(spin("seWidth")->value(), c.width);
            QCOMPARE(spin("seHeight")->value(), c.height);
            QCOMPARE(FromField(task_->m_WatermarkFile), c.file);
            QCOMPARE(Find<QLineEdit>(panel_, "edWatermark")->text(), c.file);
        }
        QCOMPARE(label("lblSizeHint"),
                 QString("Video output size:640*480, Watermark image size:100*50"));
        QVERIFY(spin("seLeft")->isEnabled());
        QVERIFY(align("btnLeft")->isChecked() && align("btnTop")->isChecked());
    }

    void settingsAlignmentPlacesANewPicture() {
        CurrentSettings()->m_WatermarkHAlign = 4;
        CurrentSettings()->m_WatermarkVAlign = 2;
        QVERIFY(panel_->AddWatermark(small_));
        QCOMPARE(task_->m_WatermarkLeft, 640 - 100);
        QCOMPARE(task_->m_WatermarkTop, (480 - 50) / 2);
        QVERIFY(align("btnRight")->isChecked());
        QVERIFY(align("btnCenterd")->isChecked());
        QVERIFY(!align("btnLeft")->isChecked() && !align("btnTop")->isChecked());
        QCOMPARE(spin("seLeft")->value(), 540);
    }

    void keepAspectRatio() {
        // Checked: the other side follows the picture's proportions (100 x 50).
        Type(spin("seWidth"), 80);
        QCOMPARE(task_->m_WatermarkWidth, 80);
        QCOMPARE(task_->m_WatermarkHeight, 40);
        QCOMPARE(spin("seHeight")->value(), 40);
        // Right-aligned: the narrower watermark moves to the right edge again.
        QCOMPARE(task_->m_WatermarkLeft, 640 - 80);
        // Unchecked: both sides change on their own.
        Find<QCheckBox>(panel_, "cbxKeepScale")->setChecked(false);
        Type(spin("seHeight"), 45);
        QCOMPARE(task_->m_WatermarkHeight, 45);
        QCOMPARE(task_->m_WatermarkWidth, 80);
        Type(spin("seWidth"), 90);
        QCOMPARE(task_->m_WatermarkWidth, 90);
        QCOMPARE(task_->m_WatermarkHeight, 45);
        Find<QCheckBox>(panel_, "cbxKeepScale")->setChecked(true);
    }

    void rightAlignmentFollowsTheOutputWidth() {
        QCOMPARE(task_->m_WatermarkHAlign, 4);
        ChooseResolution(3);  // 640 x 360: only the height changes
        QCOMPARE(task_->m_WatermarkLeft, 640 - 90);
        QCOMPARE(task_->m_WatermarkTop, (360 - 45) / 2);
        ChooseResolution(1);  // 320 x 240
        QCOMPARE(task_->m_WatermarkLeft, 320 - 90);
        QCOMPARE(task_->m_WatermarkTop, (240 - 45) / 2);
        QCOMPARE(spin("seLeft")->value(), 230);
    }

    void typingALeftValueReleasesTheAlignment() {
        Type(spin("seLeft"), 17);
        QCOMPARE(task_->m_WatermarkLeft, 17);
        QCOMPARE(task_->m_WatermarkHAlign, 0);
        for (const char* b : {"btnLeft", "btnCenter", "btnRight"})
            QVERIFY2(!align(b)->isChecked(), b);
        // The vertical alignment is untouched; a later output size change leaves the left alone.
        QCOMPARE(task_->m_WatermarkVAlign, 2);
        ChooseResolution(4);
        QCOMPARE(task_->m_WatermarkLeft, 17);
        QCOMPARE(task_->m_WatermarkTop, (480 - 45) / 2);
    }

    void alignmentButtonsPlaceInsideTheOutputFrameAndRelease() {
        // The buttons use the output frame, whatever the trim.
        QTest::mouseClick(align("btnRight"), Qt::LeftButton);
        QCOMPARE(task_->m_WatermarkHAlign, 4);
        QCOMPARE(task_->m_WatermarkLeft, task_->m_Width - 90);
        QCOMPARE(spin("seLeft")->value(), task_->m_WatermarkLeft);
        QTest::mouseClick(align("btnTop"), Qt::LeftButton);
        QCOMPARE(task_->m_WatermarkVAlign, 1);
        QCOMPARE(task_->m_WatermarkTop, 0);
        QVERIFY(!align("btnCenterd")->isChecked());
        // Pressing the pressed button releases it; nothing moves.
        const int left = task_->m_WatermarkLeft;
        QTest::mouseClick(align("btnRight"), Qt::LeftButton);
        QVERIFY(!align("btnRight")->isChecked());
        QCOMPARE(task_->m_WatermarkHAlign, 0);
        QCOMPARE(task_->m_WatermarkLeft, left);
        QVERIFY(align("btnTop")->isChecked());
    }

    void refusedPictureKeepsThePreviousOne() {
        const QString before = FromField(task_->m_WatermarkFile);
        const int width = task_->m_WatermarkWidth;
        const std::string bad = dir_.File("not-a-picture.png");
        testing_support::WriteBytes(bad, {'h', 'e', 'l', 'l', 'o'});
        const std::string empty = dir_.File("empty.bmp");
        testing_support::WriteBytes(empty, {});
        for (const std::string& file : {bad, empty, dir_.File("missing.png")}) {
            boxes_.texts.clear();
            QVERIFY(!panel_->AddWatermark(QString::fromStdString(file)));
            QCOMPARE(
                boxes_.texts,
                QStringList{"Does not support the file or the file is not a valid image file."});
            QVERIFY(!panel_->AddAdvertisement(QString::fromStdString(file)));
        }
        QCOMPARE(FromField(task_->m_WatermarkFile), before);
        QCOMPARE(task_->m_WatermarkWidth, width);
        QCOMPARE(Find<QLineEdit>(panel_, "edWatermark")->text(), before);
    }

    void everyFormatTheEngineReadsIsTaken() {
        // The engine writes the formats Qt cannot (GIF, TIFF); ICO comes from Qt's own writer.
        auto convert = mervane::BindOrdinal<PFN_ConvertPicture>(
            kOrdConvertPicture, "ConvertPicture", [](const char*, int) { std::abort(); });
        const QString source = WritePicture(dir_, "source.png", 64, 32, 0xFF00C000);
        for (const char* ext : {"bmp", "jpg", "gif", "tif"}) {
            const QString target = QString::fromStdString(dir_.File(std::string("pic.") + ext));
            QCOMPARE(convert(source.toStdU16String().c_str(), target.toStdU16String().c_str()), 0);
            QVERIFY2(panel_->AddAdvertisement(target), ext);
            QCOMPARE(task_->m_AdImageWidth, 64);
            QCOMPARE(task_->m_AdImageHeight, 32);
        }
        const QString icon = QString::fromStdString(dir_.File("pic.ico"));
        QVERIFY(QImage(source).scaled(32, 32).save(icon, "ICO"));
        QVERIFY(panel_->AddAdvertisement(icon));
        QCOMPARE(task_->m_AdImageWidth, 32);
        QVERIFY(panel_->AddAdvertisement(source));
    }

    void advertisement() {
        QVERIFY(panel_->AddAdvertisement(wide_));  // 1000 x 500 on 640 x 480
        QCOMPARE(task_->m_AdWidth, 640);
        QCOMPARE(task_->m_AdHeight, 320);
        QCOMPARE(spin("seWidthAd")->value(), 640);
        QCOMPARE(label("lblSizeHintAd"),
                 QString("Video output size:640*480, Advertisement image size:1000*500"));
        Type(spin("seWidthAd"), 500);
        QCOMPARE(task_->m_AdHeight, 250);
        QCOMPARE(spin("seHeightAd")->value(), 250);
        // The link is cut to the field (1023 characters and the terminator).
        auto* link = Find<QLineEdit>(panel_, "edAdLink");
        link->setText(QString(1024, QChar('x')));
        QCOMPARE(FromField(task_->m_AdLink).size(), 1023);
        link->setText("https://example.org/?a=1&b=<2>");
        QCOMPARE(FromField(task_->m_AdLink), QString("https://example.org/?a=1&b=<2>"));
        // A smaller output fits the advertisement again.
        ChooseResolution(1);
        QCOMPARE(task_->m_AdWidth, 320);
        QCOMPARE(task_->m_AdHeight, 160);
        ChooseResolution(4);
    }

    void removingDisablesTheWatermarkOnly() {
        QTest::mouseClick(Find<QPushButton>(panel_, "btnDelete"), Qt::LeftButton);
        QCOMPARE(task_->m_WatermarkFile[0], u'\0');
        QVERIFY(Find<QLineEdit>(panel_, "edWatermark")->text().isEmpty());
        QVERIFY(label("lblSizeHint").isEmpty());
        for (const char* name : {"btnDelete", "tbTransparency", "seLeft", "seTop", "seWidth",
                                 "seHeight", "cbxKeepScale", "btnLeft", "btnCenter", "btnRight",
                                 "btnTop", "btnCenterd", "btnBottom"}) {
            QVERIFY2(!Find<QWidget>(panel_, name)->isEnabled(), name);
        }
        QVERIFY(Find<QPushButton>(panel_, "btnAdd")->isEnabled());
        // The advertisement group stays as it was.
        QVERIFY(Find<QLineEdit>(panel_, "edAdLink")->isEnabled());
        QVERIFY(!label("lblSizeHintAd").isEmpty());
    }

    void transparencyReachesTheProcessedFrame() {
        ChooseResolution(0);  // the movie's own size: 160 x 128 (rounded up to 16)
        CurrentSettings()->m_WatermarkHAlign = 0;
        CurrentSettings()->m_WatermarkVAlign = 0;
        task_->m_WatermarkLeft = 100;
        task_->m_WatermarkTop = 70;
        QVERIFY(panel_->AddWatermark(red_));    // 40 x 30, opaque red
        QCOMPARE(task_->m_WatermarkLeft, 100);  // no alignment: the position stays
        Find<QSlider>(panel_, "tbTransparency")->setValue(100);
        QCOMPARE(task_->m_WatermarkTransparency, 100);

        // The grab is the preview's processed frame: the recording's steps on the same record.
        QCOMPARE(Low().GrabFrame(), 0);
        const QImage grab(QString::fromStdU16String(Low().GetGrabImagePath()));
        QCOMPARE(grab.size(), QSize(160, 120));
        // alpha := 255 * (255 - 100) / 255 = 155; colour := round((s * 155 + d * 100) / 255).
        auto blend = [](int s, int d) { return (s * 155 + d * 100 + 127) / 255; };
        const QColor inside = grab.pixelColor(120, 85);
        QCOMPARE(inside.red(), blend(255, qRed(kBackground)));
        QCOMPARE(inside.green(), blend(0, qGreen(kBackground)));
        QCOMPARE(inside.blue(), blend(0, qBlue(kBackground)));
        QCOMPARE(grab.pixel(60, 20), kBackground);

        // Set alone, the same picture is drawn opaque.
        Find<QSlider>(panel_, "tbTransparency")->setValue(0);
        QCOMPARE(Low().GrabFrame(), 0);
        const QImage opaque(QString::fromStdU16String(Low().GetGrabImagePath()));
        QCOMPARE(opaque.pixel(120, 85), QRgb(0xFFFF0000));
        Find<QSlider>(panel_, "tbTransparency")->setValue(60);
    }

    void draggingInThePreviewMovesAndFreesTheWatermark() {
        QTest::mouseClick(align("btnLeft"), Qt::LeftButton);
        QCOMPARE(task_->m_WatermarkHAlign, 1);
        QVERIFY(panel_->AddAdvertisement(small_));
        Find<QLineEdit>(panel_, "edAdLink")->setText("https://example.org/offer");
        // Where the watermark is on screen: the reddish pixels of the preview.
        PreviewHost* host = main_->palRender();
        QRect mark;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage shown = host->grab().toImage();
                mark = QRect();
                for (int y = 0; y < shown.height(); ++y) {
                    for (int x = 0; x < shown.width(); ++x) {
                        const QRgb p = shown.pixel(x, y);
                        if (qRed(p) > 150 && qGreen(p) < 80) mark |= QRect(x, y, 1, 1);
                    }
                }
                return mark.width() >= 30;
            }(),
            15000);
        QTest::qWait(50);  // the panel's layout settles after the switches between panels
        QVERIFY(main_->grab().save(OutputFolder() + "/watermark-panel.png"));
        const int left = task_->m_WatermarkLeft, top = task_->m_WatermarkTop;
        const QPoint from = mark.center();
        const QPoint to = from + QPoint(12, -9);
        QTest::mouseMove(host, from);
        QTest::mousePress(host, Qt::LeftButton, {}, from);
        QTest::mouseMove(host, from + QPoint(6, -4));
        QTest::mouseMove(host, to);
        // The preview shows the movie (160 x 120); the watermark's place is in output pixels
        // (160 x 128 here): 9 movie pixels up are 9.6, rounded to 10, output pixels.
        const int up = int(std::lround(9.0 * task_->m_Height / task_->m_SrcHeight));
        QCOMPARE(up, 10);
        QTRY_COMPARE_WITH_TIMEOUT(task_->m_WatermarkLeft, left + 12, 15000);
        QCOMPARE(task_->m_WatermarkTop, top - up);
        QTRY_COMPARE_WITH_TIMEOUT(spin("seLeft")->value(), left + 12, 15000);
        QTest::qWait(100);
        QVERIFY(main_->grab().save(OutputFolder() + "/watermark-dragging.png"));
        QTest::mouseRelease(host, Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(spin("seTop")->value(), top - up, 15000);
        // Moved by hand: free on both axes.
        QCOMPARE(task_->m_WatermarkHAlign, 0);
        QCOMPARE(task_->m_WatermarkVAlign, 0);
        for (const char* b : {"btnLeft", "btnTop"}) QVERIFY2(!align(b)->isChecked(), b);
    }

    void panelReloadsFromTheRecordOnShow() {
        QTest::mouseClick(Find<QPushButton>(panel_, "btnReturn"), Qt::LeftButton);
        QVERIFY(main_->home()->isVisible());
        QVERIFY(!panel_->isVisible());
        task_->m_WatermarkTransparency = 150;
        task_->m_WatermarkHAlign = 2;
        main_->SetCurrentControl(2);
        QCOMPARE(Find<QSlider>(panel_, "tbTransparency")->value(), 150);
        QVERIFY(align("btnCenter")->isChecked());
        QCOMPARE(spin("seWidth")->maximum(), task_->m_Width);
        QCOMPARE(spin("seHeightAd")->maximum(), task_->m_Height);
    }
};

APP_TEST_MAIN(WatermarkTest)
#include "WatermarkTest.moc"
