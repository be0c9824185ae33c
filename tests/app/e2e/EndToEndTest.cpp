// The whole run through the application's windows, as a person does it: start, open the demo
// movie, play, pause, seek, cut the clip, pick two formats and a size, Start, go through the
// hint page, record at full speed, finish, wait for the encoding window, publish the page with
// an advertisement in the publish window, open it in the browser, check the files the run made
// with ffprobe, and finish back to the main window.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

#include "app/Application.h"
#include "app/Encoding.h"
#include "app/Main.h"
#include "app/Publish.h"
#include "app/StartPage.h"
#include "app/Task.h"
#include "app/controls/GraphicsCheckButton.h"
#include "app/controls/MediaPlayTrackBar.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/PublishDriver.h"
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
    // recorded videos and the poster, then the advertisement template with a picture and a
    // link full of quotes and markup, which lands in the page escaped. Leaves the window open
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

private slots:
    void wholeRun() {
        QDesktopServices::setUrlHandler("file", this, "openPage");
        TfrmMain* main = StartUp();
        QVERIFY(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The hint page is shown before recording.
        CurrentSettings()->m_bSkipHint = 0;

        // Open the demo movie (what "Open ..." does once a file is chosen).
        const QString demo = QCoreApplication::applicationDirPath() + "/examples/demo.swf";
        QVERIFY(main->LoadFlashFile(demo));
        TaskInfo* task = CurrentTask();
        QVERIFY(task);
        QCOMPARE(task->m_TotalFrames, 250);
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
