// The whole run through the application's windows, as a person does it: start, open a movie,
// play, pause, seek, cut the clip, pick two formats and a size, trim the picture and raise its
// brightness and exposure in the edit panel and the effects dialog, set a watermark and an
// advertisement in the watermark panel, Start, go through the hint page, record at full speed,
// finish, wait for the encoding window, publish the page with an advertisement in the publish
// window, open it in the browser, check the files the run made with ffprobe and the recorded
// picture with ffmpeg, and finish back to the main window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>

#include "app/Application.h"
#include "app/Edit.h"
#include "app/Effect.h"
#include "app/Encoding.h"
#include "app/Functions.h"
#include "app/Home.h"
#include "app/Main.h"
#include "app/PreviewHost.h"
#include "app/Publish.h"
#include "app/StartPage.h"
#include "app/Task.h"
#include "app/Watermark.h"
#include "app/controls/GraphicsCheckButton.h"
#include "app/controls/GraphicsGroupRadio.h"
#include "app/controls/MediaPlayTrackBar.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/PublishDriver.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;
using app_test::TopLevel;

namespace {

struct Probed {
    QString codec;
    int width = 0, height = 0;
    double duration = 0;
};

Probed ProbeVideo(const QString& file) {
    const auto result = testing_support::RunProcess(
        {"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height:format=duration", "-of", "default=noprint_wrappers=1",
         file.toStdString()});
    Probed p;
    for (const QString& line : QString::fromStdString(result.out).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("codec_name=")) p.codec = value;
        if (line.startsWith("width=")) p.width = value.toInt();
        if (line.startsWith("height=")) p.height = value.toInt();
        if (line.startsWith("duration=")) p.duration = value.toDouble();
    }
    return p;
}

// The movie: 320 x 240 at 25 fps, 160 frames. Its top-left quarter is kQuarter, the rest
// kOutside with a moving dot in the bottom-right quarter, so a trim to the top-left quarter fills
// the recorded frame with one colour.
constexpr QRgb kQuarter = 0x3C2850;  // R 60, G 40, B 80
constexpr QRgb kOutside = 0xD0E0C0;
// The watermark picture: opaque, one colour.
constexpr QRgb kMark = 0xFF10F020;

QString WriteMovie(const testing_support::TempDir& dir) {
    using namespace flash::swf;
    constexpr int kWidth = 320, kHeight = 240, kFrames = 160;
    testing_support::MovieBuilder movie(kWidth, kHeight, 25, kFrames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(kOutside)});
    ShapeBuilder quarter;
    quarter.Fill1(quarter.AddSolidFill(Rgba::FromRgb(kQuarter)))
        .Rectangle(0, 0, kWidth * 10, kHeight * 10);
    movie.Add(quarter.Build(1));
    ShapeBuilder dot;
    dot.Fill1(dot.AddSolidFill(Rgba::FromRgb(0x202020))).Rectangle(0, 0, 200, 200);
    movie.Add(dot.Build(2));
    movie.Place(1, 1, false);
    // A dot moving through the bottom-right quarter keeps every frame a new picture.
    for (int f = 0; f < kFrames; ++f) {
        Matrix m;
        m.tx = kWidth * 12 + (f % 60) * 40;
        m.ty = kHeight * 15;
        movie.Place(2, f == 0 ? std::optional<uint16_t>(2) : std::nullopt, f > 0, m);
        movie.ShowFrame();
    }
    const std::string path = dir.File("quarters.swf");
    testing_support::WriteBytes(path, movie.Write());
    return QString::fromStdString(path);
}

// Frame `index` of a video as decoded by ffmpeg.
QImage DecodeFrame(const QString& video, int index, const QString& png) {
    const auto result = testing_support::RunProcess(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", video.toStdString(), "-vf",
         QStringLiteral("select=eq(n\\,%1)").arg(index).toStdString(), "-frames:v", "1",
         png.toStdString()});
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The mean colour of the 5 x 5 pixels around (x, y), which evens out codec noise.
QColor MeanAround(const QImage& image, int x, int y) {
    int r = 0, g = 0, b = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb p = image.pixel(x + dx, y + dy);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
    }
    return QColor(r / 25, g / 25, b / 25);
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString Describe(const QColor& c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

public slots:
    // Pages the run opens come here instead of the user's browser.
    void openPage(const QUrl& url) { opened_.append(url); }

private:
    QList<QUrl> opened_;
    app_test::MessageBoxes boxes_;
    testing_support::TempDir dir_;

    // The end of the run in the publish window: the page of the default template with the
    // recorded videos and the poster, then the advertisement template with the watermark
    // panel's advertisement, then with a picture and a link full of quotes and markup, which lands in the page escaped. Leaves the window open
    // on that page.
    void PublishWithAdvertisement(app_test::PublishDriver& publish) {
        const QDir folder = publish.Folder();
        const QString first = publish.PageText();
        QVERIFY2(first.contains("<source src=\"video.webm\" type='video/webm' />"
                                "<source src=\"video.mp4\" type='video/mp4' />"),
                 qPrintable(first));
        QVERIFY(first.contains("poster=\"poster.png\""));
        QCOMPARE(QImage(folder.filePath("poster.png")).size(), QSize(320, 240));
        for (const char* name :
             {"style.css", "script.js", "video-js.min.css", "video.core.min.js"}) {
            QVERIFY2(folder.exists(name), name);
        }

        QVERIFY(publish.ChooseTemplate("Showcase"));
        // The advertisement set in the watermark panel is the one the page starts with.
        const QString panelAd = publish.PageText();
        QVERIFY2(panelAd.contains("href=\"https://ads.example/banner\"") &&
                     panelAd.contains("src=\"ad/logo.png\" width=\"120\" height=\"60\""),
                 qPrintable(panelAd.section("<main", 1)));
        QCOMPARE(QImage(folder.filePath("ad/logo.png")).pixel(60, 30), qRgb(0xE0, 0x40, 0x40));
        QImage logo(200, 100, QImage::Format_RGB32);
        logo.fill(QColor(0x30, 0x90, 0xE0));
        const QString picture = QString::fromStdString(dir_.File("logo.png"));
        QVERIFY(logo.save(picture));
        QVERIFY(publish.SetAdvertisementPicture(picture));
        const QString link = "https://shop.example/?q=\"><script>alert(1)</script>&x='y'";
        QVERIFY(publish.SetAdvertisementLink(link));
        const QString page = publish.PageText();
        QVERIFY2(page.contains("href=\"https://shop.example/?q=&quot;><script>alert(1)</script>"
                               "&amp;x='y'\""),
                 qPrintable(page));
        QVERIFY(!page.contains("q=\"><script>"));
        QVERIFY(page.contains("src=\"ad/logo.png\" width=\"200\" height=\"100\""));
        QCOMPARE(QImage(folder.filePath("ad/logo.png")).size(), QSize(200, 100));
        // In the preview the link is one attribute value, not a script of its own.
        QCOMPARE(publish.Evaluate("document.querySelector('.sponsor-link').getAttribute('href')")
                     .toString(),
                 link);
        QCOMPARE(publish.Evaluate("document.scripts.length").toInt(), 2);
    }

    // The edit panel, reached from the Edit menu: the trim box is the movie's top-left quarter
    // (typed into the spin edits), brightness +30 on the panel and exposure +25 in the effects
    // dialog ("More ..."), which is modal and so is driven once it is open.
    void EditPicture(TfrmMain* main) {
        Find<QAction>(main, "miEdit")->trigger();
        TfrmEdit* edit = main->edit();
        QVERIFY(edit->isVisible());
        Find<QSpinBox>(edit, "spTrimWidth")->setValue(160);
        Find<QSpinBox>(edit, "spTrimHeight")->setValue(120);
        const TaskInfo* task = CurrentTask();
        QCOMPARE(task->m_TrimLeft, 0);
        QCOMPARE(task->m_TrimTop, 0);
        QCOMPARE(task->m_TrimWidth, 160);
        QCOMPARE(task->m_TrimHeight, 120);
        Find<QSlider>(edit, "tbBrightness")->setValue(30);
        QCOMPARE(task->m_Brightness, 30);
        bool driven = false;
        QTimer::singleShot(0, this, [&driven] {
            auto* effect = qobject_cast<TfrmEffect*>(QApplication::activeModalWidget());
            if (!effect) return;
            Find<QSlider>(effect, "tbExposure")->setValue(25);
            driven = true;
            Find<QPushButton>(effect, "btnClose")->click();
        });
        QTest::mouseClick(Find<QPushButton>(edit, "btnEffect"), Qt::LeftButton);
        QVERIFY(driven);
        QCOMPARE(task->m_Exposure, 25);
        QCOMPARE(task->m_Brightness, 30);
        Find<QPushButton>(edit, "btnReturn")->click();
        QVERIFY(main->home()->isVisible());
    }

    // The watermark panel, reached from the settings panel's "Business": a small opaque picture
    // at the bottom right, half transparent, and an advertisement picture with its link.
    void Watermark(TfrmMain* main) {
        QTest::mouseClick(Find<QPushButton>(main->home(), "btnWater"), Qt::LeftButton);
        TfrmWatermark* panel = main->watermark();
        QVERIFY(panel->isVisible());
        QImage mark(32, 24, QImage::Format_ARGB32);
        mark.fill(kMark);
        const QString markFile = QString::fromStdString(dir_.File("mark.png"));
        QVERIFY(mark.save(markFile));
        QVERIFY(panel->AddWatermark(markFile));
        for (const char* name : {"btnRight", "btnBottom"}) {
            auto* button = Find<TGraphicsGroupRadio>(panel, name);
            if (!button->isChecked()) QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(button->isChecked());
        }
        Find<QSlider>(panel, "tbTransparency")->setValue(100);
        const TaskInfo* task = CurrentTask();
        QCOMPARE(task->m_WatermarkTransparency, 100);
        QCOMPARE(task->m_WatermarkHAlign, 4);
        QCOMPARE(task->m_WatermarkVAlign, 4);
        QCOMPARE(task->m_WatermarkWidth, 32);
        QCOMPARE(task->m_WatermarkHeight, 24);
        // Aligned inside the 320 x 240 output frame, in output pixels, whatever the trim.
        QCOMPARE(task->m_WatermarkLeft, 320 - 32);
        QCOMPARE(task->m_WatermarkTop, 240 - 24);

        QImage banner(120, 60, QImage::Format_RGB32);
        banner.fill(QColor(0xE0, 0x40, 0x40));
        const QString bannerFile = QString::fromStdString(dir_.File("banner.png"));
        QVERIFY(banner.save(bannerFile));
        QVERIFY(panel->AddAdvertisement(bannerFile));
        auto* link = Find<QLineEdit>(panel, "edAdLink");
        link->setFocus();
        QTest::keyClicks(link, "https://ads.example/banner");
        QVERIFY(FromField(task->m_AdImageFile).endsWith("banner.png"));
        QCOMPARE(FromField(task->m_AdLink), QString("https://ads.example/banner"));
        Find<QPushButton>(panel, "btnReturn")->click();
        QVERIFY(main->home()->isVisible());
    }

    // The trimmed quarter with brightness (table: v + 30) and then exposure (v * 2^(25 / 50),
    // rounded) applied, and the watermark blended over it with alpha (255 - 100) / 255.
    static QColor AdjustedQuarter() {
        auto adjusted = [](int v) {
            return std::clamp(int(std::lround(std::min(v + 30, 255) * std::exp2(25.0 / 50))), 0,
                              255);
        };
        return QColor(adjusted(qRed(kQuarter)), adjusted(qGreen(kQuarter)),
                      adjusted(qBlue(kQuarter)));
    }
    static QColor MarkOverQuarter() {
        const QColor movie = AdjustedQuarter();
        constexpr int alpha = 255 - 100;
        auto blend = [](int over, int under) { return (over * alpha + under * (255 - alpha)) / 255; };
        return QColor(blend(qRed(kMark), movie.red()), blend(qGreen(kMark), movie.green()),
                      blend(qBlue(kMark), movie.blue()));
    }

    // The preview shows the whole movie; the watermark, kept in output pixels, is drawn where it
    // will land: the output's bottom-right 32 x 24 is the trimmed quarter's bottom-right 16 x 12
    // of the movie (144, 108 to 160, 120), scaled as the preview shows the movie.
    void CheckPreviewWatermark(TfrmMain* main) {
        PreviewHost* host = main->palRender();
        const QColor blended = MarkOverQuarter();
        QRect mark;
        QImage shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                shown = host->picture();
                mark = QRect();
                for (int y = 0; y < shown.height(); ++y) {
                    for (int x = 0; x < shown.width(); ++x) {
                        if (Near(QColor(shown.pixel(x, y)), blended, 6)) mark |= QRect(x, y, 1, 1);
                    }
                }
                return !mark.isEmpty();
            }(),
            15000);
        host->grab().save(qEnvironmentVariable("REELWRIGHT_TESTS", ".") +
                          "/e2e-preview-watermark.png");
        const double scale = shown.width() / 320.0;
        const QRect expected(int(std::lround(144 * scale)), int(std::lround(108 * scale)),
                             int(std::lround(16 * scale)), int(std::lround(12 * scale)));
        auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
        QVERIFY2(close(mark.left(), expected.left()) && close(mark.top(), expected.top()) &&
                     close(mark.right(), expected.right()) &&
                     close(mark.bottom(), expected.bottom()),
                 qPrintable(QStringLiteral("watermark shown at %1,%2 %3x%4, expected %5,%6 %7x%8")
                                .arg(mark.x()).arg(mark.y()).arg(mark.width()).arg(mark.height())
                                .arg(expected.x()).arg(expected.y()).arg(expected.width())
                                .arg(expected.height())));
    }

    // Frame 10 of the recording: the trimmed quarter fills the frame, with brightness
    // (table: v + 30) and then exposure (v * 2^(25 / 50), rounded) applied; the watermark is
    // blended over it with alpha (255 - 100) / 255.
    void CheckRecordedPicture(const QString& video) {
        const QImage frame =
            DecodeFrame(video, 10, QString::fromStdString(dir_.File("frame10.png")));
        QCOMPARE(frame.size(), QSize(320, 240));
        frame.save(qEnvironmentVariable("REELWRIGHT_TESTS", ".") + "/e2e-recorded-frame.png");
        const QColor movie = AdjustedQuarter();
        // The watermark lies in the output frame, in the corner the panel put it, at its own
        // size.
        const TaskInfo* task = CurrentTask();
        const QRect mark(task->m_WatermarkLeft, task->m_WatermarkTop, task->m_WatermarkWidth,
                         task->m_WatermarkHeight);
        for (const QPoint at : {QPoint(10, 10), QPoint(310, 10), QPoint(10, 230), QPoint(160, 120),
                                QPoint(310, 230), QPoint(250, 60), QPoint(60, 200)}) {
            if (mark.adjusted(-4, -4, 4, 4).contains(at)) continue;
            const QColor seen = MeanAround(frame, at.x(), at.y());
            QVERIFY2(Near(seen, movie, 8),
                     qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                    .arg(at.x()).arg(at.y()).arg(Describe(seen), Describe(movie))));
        }
        const QColor blended = MarkOverQuarter();
        const QColor seen = MeanAround(frame, mark.center().x(), mark.center().y());
        QVERIFY2(Near(seen, blended, 10),
                 qPrintable(QStringLiteral("watermark at %1,%2: %3, expected %4")
                                .arg(mark.center().x()).arg(mark.center().y())
                                .arg(Describe(seen), Describe(blended))));
    }

private slots:
    void wholeRun() {
        QDesktopServices::setUrlHandler("file", this, "openPage");
        TfrmMain* main = StartUp();
        QVERIFY(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The hint page is shown before recording.
        CurrentSettings()->m_bSkipHint = 0;

        // Open the movie (what "Open ..." does once a file is chosen).
        QVERIFY(main->LoadFlashFile(WriteMovie(dir_)));
        TaskInfo* task = CurrentTask();
        QVERIFY(task);
        QCOMPARE(task->m_TotalFrames, 160);
        auto* play = Find<QPushButton>(main, "btnPlay");
        auto* bar = Find<TMediaPlayTrackBar>(main, "TrackBar1");
        QVERIFY(main->playing());
        QTRY_VERIFY_WITH_TIMEOUT(bar->Position() > 5, 10000);
        play->click();  // pause
        QVERIFY(!main->playing());

        // Seek with the keyboard (Page Up moves a page forward), then cut the front and the end.
        bar->setFocus();
        bar->SetPosition(40);
        QTest::keyClick(bar, Qt::Key_PageUp);
        QCOMPARE(bar->Position(), 45);
        QCOMPARE(main->StatusText(2), QString("45"));
        QTest::mouseClick(Find<QPushButton>(main, "btnClipStart"), Qt::LeftButton);
        bar->SetPosition(120);
        QTest::mouseClick(Find<QPushButton>(main, "btnClipStop"), Qt::LeftButton);
        QCOMPARE(task->m_ClipStart, 45);
        QCOMPARE(task->m_ClipEnd, 120);
        play->click();
        QTRY_VERIFY_WITH_TIMEOUT(bar->Position() >= 45, 5000);
        play->click();

        // Two formats and a size.
        auto* webm = Find<QCheckBox>(main, "cbxWebm");
        auto* mp4 = Find<QCheckBox>(main, "cbxMp4");
        auto* ogg = Find<QCheckBox>(main, "cbxOgg");
        if (!webm->isChecked()) QTest::mouseClick(webm, Qt::LeftButton);
        if (!mp4->isChecked()) QTest::mouseClick(mp4, Qt::LeftButton);
        if (ogg->isChecked()) QTest::mouseClick(ogg, Qt::LeftButton);
        Find<QComboBox>(main, "cmbResolution")->setCurrentIndex(1);  // 320 x 240
        QCOMPARE(task->m_Width, 320);
        QCOMPARE(task->m_bOgg, 0);

        EditPicture(main);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(task->m_Width, 320);
        QCOMPARE(task->m_Height, 240);
        Watermark(main);
        if (QTest::currentTestFailed()) return;
        CheckPreviewWatermark(main);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(task->m_ClipStart, 45);
        QCOMPARE(task->m_ClipEnd, 120);

        // Start: the main window gives way to the recording window with its hint page.
        QTest::mouseClick(Find<QPushButton>(main, "btnStart"), Qt::LeftButton);
        TfrmTask* recorder = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((recorder = TopLevel<TfrmTask>("frmTask")) != nullptr, 5000);
        QVERIFY(!main->isVisible());
        auto* hint = Find<StartPage>(recorder, "WebBrowser1");
        QTRY_VERIFY_WITH_TIMEOUT(hint->documentComplete(), 30000);
        hint->page()->runJavaScript("document.querySelector('a.action').click();");
        QTRY_VERIFY_WITH_TIMEOUT(recorder->loaded(), 10000);
        QCOMPARE(CurrentSettings()->m_bSkipHint, 0);  // "Start" keeps the hint for next time

        // Record at full speed until "Complete" may be pressed.
        auto* start = Find<TGraphicsCheckButton>(recorder, "btnStart");
        auto* fast = Find<TGraphicsCheckButton>(recorder, "btnFullSpeed");
        auto* mute = Find<TGraphicsCheckButton>(recorder, "btnMute");
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000);
        QTest::mouseClick(fast, Qt::LeftButton);
        QVERIFY(mute->Down());
        QVERIFY(!mute->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(recorder->recording());
        QCOMPARE(recorder->StatusText(0), QString("Recording ..."));
        auto* finish = Find<QPushButton>(recorder, "btnFinish");
        // The clip (45..120, three seconds of movie) may end the recording by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!TopLevel<TfrmTask>("frmTask") || finish->isEnabled(), 60000);
        if (TopLevel<TfrmTask>("frmTask")) QTest::mouseClick(finish, Qt::LeftButton);

        // The second format is encoded in the encoding window; then the publish window shows the
        // page while the main window stays hidden.
        TfrmPublish* publishWindow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((publishWindow = TopLevel<TfrmPublish>("frmPublish")) != nullptr,
                                 120000);
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        QVERIFY(!main->isVisible());
        app_test::PublishDriver publish(publishWindow);
        QTRY_VERIFY_WITH_TIMEOUT(publishWindow->browser()->url().isLocalFile() &&
                                     !publishWindow->browser()->page()->isLoading(),
                                 30000);
        PublishWithAdvertisement(publish);
        if (QTest::currentTestFailed()) return;

        // "Open in browser" hands the page to the desktop.
        QTest::mouseClick(Find<QPushButton>(publishWindow, "btnOpen"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!opened_.isEmpty(), 5000);
        const QString page = opened_.first().toLocalFile();
        QVERIFY2(page.endsWith("/index.html"), qPrintable(page));
        const QDir folder = QFileInfo(page).dir();
        for (const char* name : {"video.webm", "video.mp4"}) {
            const Probed video = ProbeVideo(folder.filePath(name));
            QVERIFY2(!video.codec.isEmpty(), name);
            QCOMPARE(video.width, 320);
            QCOMPARE(video.height, 240);
            // The clip is 75 frames at 25 fps; the recording holds at least the three seconds
            // after which "Complete" was allowed.
            QVERIFY2(video.duration > 2.5 && video.duration < 3.6,
                     qPrintable(QString("%1: %2 s").arg(name).arg(video.duration)));
        }
        QVERIFY(!folder.exists("video.ogv"));
        CheckRecordedPicture(folder.filePath("video.webm"));
        if (QTest::currentTestFailed()) return;
        QVERIFY(folder.exists("poster.png"));

        // "Finish": the main window comes back with a fresh preview.
        publish.Finish();
        QTRY_VERIFY_WITH_TIMEOUT(!TopLevel<TfrmPublish>("frmPublish"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(main->StatusText(0), QString("Ready"), 10000);
        main->close();
        delete main;
    }
};

APP_TEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
