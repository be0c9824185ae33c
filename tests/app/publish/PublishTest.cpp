// The publish window against the real engine: a short recording ends in it; then its tables:
// every template change makes the page anew and the preview loads it, the advertisement group
// and "Autoplay" follow the template and the picture, the zoom menu checks only the current
// zoom, leaving the link field unchanged makes no page, pictures that cannot be read are
// refused, the page and folder open through the desktop, and "Finish" brings the main window
// back with a restarted preview. Pictures of the window go to the tests' build folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include "app/Application.h"
#include "app/Functions.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/Publish.h"
#include "app/Task.h"
#include "app/controls/GraphicsCheckButton.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/PublishDriver.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;
using app_test::TopLevel;

namespace {

// Ten seconds of a moving square at 25 frames a second.
QString WriteMovie(const testing_support::TempDir& dir) {
    using namespace flash::swf;
    testing_support::MovieBuilder movie(96, 64, 25, 250);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x203040)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0x40C0E0))).Rectangle(0, 0, 400, 400);
    movie.Add(square.Build(1));
    for (int f = 0; f < 250; ++f) {
        Matrix m;
        m.tx = (f * 5) % 1500;
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    const std::string path = dir.File("square.swf");
    testing_support::WriteBytes(path, movie.Write());
    return QString::fromStdString(path);
}

// A w x h picture in two colours, written as PNG.
QString WritePicture(const testing_support::TempDir& dir, const char* name, int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(QColor(0xE0, 0x40, 0x30));
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(0xF0, 0xD0, 0x20));
    }
    const QString path = QString::fromStdString(dir.File(name));
    picture.save(path);
    return path;
}

QString ShotFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

}  // namespace

class PublishTest : public QObject {
    Q_OBJECT

public slots:
    void openUrl(const QUrl& url) { opened_.append(url); }

private:
    testing_support::TempDir dir_;
    app_test::MessageBoxes boxes_;
    TfrmMain* main_ = nullptr;
    TfrmPublish* publish_ = nullptr;
    std::unique_ptr<app_test::PublishDriver> driver_;
    QList<QUrl> opened_;

    // The window with its page once the browser engine has drawn it: the browser paints after
    // the load has finished, so the picture is taken when two grabs in a row agree.
    void Shoot(const char* name) {
        QImage last = publish_->browser()->grab().toImage();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(300);
            QImage now = publish_->browser()->grab().toImage();
            const bool settled = now == last;
            last = std::move(now);
            if (settled && i > 0) break;
        }
        publish_->grab().save(ShotFolder() + "/" + name);
    }

private slots:
    void initTestCase() {
        QDesktopServices::setUrlHandler("file", this, "openUrl");
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
        QVERIFY(main_->LoadFlashFile(WriteMovie(dir_)));
        main_->findChild<QPushButton*>("btnPlay")->click();  // pause
        TaskInfo* task = CurrentTask();
        // One format, so that no encoding window stands between recording and publishing.
        task->m_bWebM = -1;
        task->m_bMP4 = 0;
        task->m_bOgg = 0;
        task->m_Template = 0;
        Find<QComboBox>(main_, "cmbResolution")->setCurrentIndex(1);  // 320 x 240
        QCOMPARE(task->m_Width, 320);
        CurrentSettings()->m_bSkipHint = -1;
    }

    void cleanupTestCase() {
        driver_.reset();
        delete publish_;
        main_->close();
        delete main_;
    }

    void fitIntoFrame_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("smaller keeps its size")
            << QSize(100, 50) << QSize(640, 480) << QSize(100, 50);
        QTest::newRow("exactly the frame") << QSize(640, 480) << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("wide") << QSize(1000, 500) << QSize(640, 480) << QSize(640, 320);
        QTest::newRow("tall") << QSize(500, 1000) << QSize(640, 480) << QSize(240, 480);
        QTest::newRow("wider only") << QSize(700, 100) << QSize(640, 480) << QSize(640, 91);
    }

    void fitIntoFrame() {
        QFETCH(QSize, picture);
        QFETCH(QSize, frame);
        const SizePair fitted =
            FitPicture(picture.width(), picture.height(), frame.width(), frame.height());
        QTEST(QSize(fitted.width, fitted.height), "fitted");
    }

    // A recording ends in the publish window with the main window hidden.
    void runEndsInPublishWindow() {
        main_->Start();
        TfrmTask* recorder = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((recorder = TopLevel<TfrmTask>("frmTask")) != nullptr, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder->loaded(), 10000);
        auto* start = Find<TGraphicsCheckButton>(recorder, "btnStart");
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000);
        QTest::mouseClick(Find<TGraphicsCheckButton>(recorder, "btnFullSpeed"), Qt::LeftButton);
        QTest::mouseClick(start, Qt::LeftButton);
        auto* finish = Find<QPushButton>(recorder, "btnFinish");
        QTRY_VERIFY_WITH_TIMEOUT(!TopLevel<TfrmTask>("frmTask") || finish->isEnabled(), 60000);
        if (TopLevel<TfrmTask>("frmTask")) QTest::mouseClick(finish, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT((publish_ = TopLevel<TfrmPublish>("frmPublish")) != nullptr,
                                 60000);
        driver_ = std::make_unique<app_test::PublishDriver>(publish_);
        QVERIFY(!main_->isVisible());
        QCOMPARE(publish_->windowTitle(), QString("Publish"));
        // The first page is made by InitForm; its load may have finished before the driver
        // listened.
        QTRY_VERIFY_WITH_TIMEOUT(
            publish_->browser()->url().isLocalFile() && !publish_->browser()->page()->isLoading(),
            30000);
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        const QString folder = QString::fromStdU16String(Low().GetOutputFolder());
        QCOMPARE(driver_->PageFile(), folder + "/index.html");
        auto* label = Find<QLabel>(publish_, "lblOutputFolder");
        QVERIFY(label->text().startsWith("Output Folder(Click link to open folder):"));
        QVERIFY(label->text().contains(folder.toHtmlEscaped()));
        QVERIFY(driver_->Folder().exists("video.webm"));
        QVERIFY(driver_->Folder().exists("poster.png"));
    }

    void templateChangeMakesThePageAnew_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("marker");
        QTest::newRow("Cinema") << "Cinema"
                                << "vjs-cinema";
        QTest::newRow("Plain") << "Plain"
                               << "vjs-plain";
    }

    void templateChangeMakesThePageAnew() {
        QFETCH(QString, name);
        QFETCH(QString, marker);
        QVERIFY(publish_);
        QVERIFY(driver_->ChooseTemplate(name));
        QCOMPARE(CurrentTask()->m_Template,
                 Find<QComboBox>(publish_, "cmbTemplates")->findText(name));
        QVERIFY(driver_->PageText().contains(marker));
        QVERIFY2(driver_->PreviewHtml().contains(marker), qPrintable(name));
        // The template's own files came along; the video stayed.
        QVERIFY(driver_->Folder().exists("style.css"));
        QVERIFY(driver_->Folder().exists("video.webm"));
        // The page's script made the player fitted to its frame, whichever of it and video.js's
        // own set-up ran first.
        bool fitted = false, answered = false;
        publish_->browser()->page()->runJavaScript(
            "(function(){var p=videojs.getPlayer(document.querySelector('.video-js'));"
            "return !!p && p.fluid();})()",
            [&](const QVariant& v) {
                fitted = v.toBool();
                answered = true;
            });
        QTRY_VERIFY(answered);
        QVERIFY(fitted);
        if (name == "Plain") Shoot("publish-plain.png");
    }

    void advertisementFollowsTemplateAndPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("groupShown");
        QTest::addColumn<bool>("autoplayEnabled");
        QTest::addColumn<bool>("adInPage");
        QTest::newRow("ad template, no picture") << "Showcase" << false << true << true << false;
        QTest::newRow("ad template with picture: no autoplay")
            << "Showcase" << true << true << false << true;
        QTest::newRow("template without ads: group hidden, autoplay back")
            << "Plain" << true << false << true << false;
    }

    void advertisementFollowsTemplateAndPicture() {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QFETCH(bool, groupShown);
        QFETCH(bool, autoplayEnabled);
        QFETCH(bool, adInPage);
        QVERIFY(publish_);
        QVERIFY(driver_->SetOption("cbxAutoplay", true));
        QVERIFY(driver_->ChooseTemplate(name));
        TaskInfo* task = CurrentTask();
        if (picture && task->m_AdImageFile[0] == 0) {
            // 400 x 100 on a 320 x 240 output: fitted to 320 x 80.
            QVERIFY(driver_->SetAdvertisementPicture(WritePicture(dir_, "ad.png", 400, 100)));
            QCOMPARE(task->m_AdWidth, 320);
            QCOMPARE(task->m_AdHeight, 80);
            QCOMPARE(Find<QSpinBox>(publish_, "seWidthAd")->value(), 320);
            QCOMPARE(Find<QSpinBox>(publish_, "seHeightAd")->value(), 80);
        }
        QCOMPARE(Find<QGroupBox>(publish_, "GroupBox3")->isVisible(), groupShown);
        QCOMPARE(Find<QCheckBox>(publish_, "cbxAutoplay")->isEnabled(), autoplayEnabled);
        const QString page = driver_->PageText();
        QCOMPARE(page.contains("ad/logo.png"), adInPage);
        QCOMPARE(driver_->Folder().exists("ad/logo.png"), adInPage);
        // Autoplay is left out of a page with an advertisement picture.
        QCOMPARE(page.contains("autoplay=\"autoplay\""), !picture);
        QCOMPARE(Find<QLabel>(publish_, "lblSizeHintAd")->text().isEmpty(), !picture);
        if (adInPage) {
            QCOMPARE(QImage(driver_->Folder().filePath("ad/logo.png")).size(), QSize(320, 80));
        }
    }

    void keptAspectAndTheLinkInThePage() {
        QVERIFY(publish_);
        QVERIFY(driver_->ChooseTemplate("Showcase"));
        QVERIFY(driver_->SetAdvertisementWidth(160));
        QCOMPARE(CurrentTask()->m_AdHeight, 40);
        QCOMPARE(Find<QSpinBox>(publish_, "seHeightAd")->value(), 40);
        QVERIFY(driver_->SetAdvertisementLink("https://shop.example/?a=\"b\"&c=<i>x</i>"));
        const QString page = driver_->PageText();
        QVERIFY2(page.contains("href=\"https://shop.example/?a=&quot;b&quot;&amp;c=<i>x</i>\""),
                 qPrintable(page));
        QVERIFY(page.contains("width=\"160\" height=\"40\""));
        Shoot("publish-showcase-ad.png");
        // The preview stays on its page: links and scripts in it go nowhere.
        const QUrl shown = publish_->browser()->url();
        publish_->browser()->page()->runJavaScript(
            "document.querySelector('a.sponsor-link').click();"
            "window.location.href = 'poster.png';");
        QTest::qWait(500);
        QCOMPARE(publish_->browser()->url(), shown);
        QVERIFY(driver_->PreviewHtml().contains("sponsor-link"));
        // A script address is no link.
        QVERIFY(driver_->SetAdvertisementLink("javascript:alert(1)"));
        QVERIFY(!driver_->PageText().contains("javascript", Qt::CaseInsensitive));
    }

    void leavingTheLinkUnchangedMakesNoPage() {
        QVERIFY(publish_);
        publish_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(publish_));
        auto* link = Find<QLineEdit>(publish_, "edAdLink");
        QVERIFY(QFile::remove(driver_->PageFile()));
        QSignalSpy loads(publish_->browser(), &QWebEngineView::loadStarted);
        link->setFocus();
        QTRY_VERIFY(link->hasFocus());
        Find<QCheckBox>(publish_, "cbxKeepScaleAd")->setFocus();
        QTRY_VERIFY(!link->hasFocus());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(driver_->PageFile()));
        QCOMPARE(loads.size(), 0);
        // A changed link, left the same way, makes the page.
        link->setFocus();
        QTRY_VERIFY(link->hasFocus());
        link->setText("https://other.example/");
        const int before = driver_->loads();
        Find<QCheckBox>(publish_, "cbxKeepScaleAd")->setFocus();
        QVERIFY(driver_->WaitForLoad(before));
        QVERIFY(driver_->PageText().contains("https://other.example/"));
    }

    // Without its folder no page can be made: the preview says so, and the next change makes
    // the page again once the folder is back.
    void missingFolderShowsANote() {
        QVERIFY(publish_);
        const QString folder = QString::fromStdU16String(Low().GetOutputFolder());
        QVERIFY(QDir().rename(folder, folder + ".away"));
        int before = driver_->loads();
        QTest::mouseClick(Find<QCheckBox>(publish_, "cbxLoop"), Qt::LeftButton);
        const bool noted = driver_->WaitForLoad(before) &&
                           driver_->PreviewHtml().contains("The web page could not be made");
        QVERIFY(QDir().rename(folder + ".away", folder));
        QVERIFY(noted);
        before = driver_->loads();
        QTest::mouseClick(Find<QCheckBox>(publish_, "cbxLoop"), Qt::LeftButton);
        QVERIFY(driver_->WaitForLoad(before));
        QVERIFY(driver_->PreviewHtml().contains("sponsor-link"));
    }

    void unreadablePictureIsRefused() {
        QVERIFY(publish_);
        const QString before = QString::fromStdU16String(CurrentTask()->m_AdImageFile);
        const QString bad = QString::fromStdString(dir_.File("not-a-picture.png"));
        testing_support::WriteBytes(bad.toStdString(), std::vector<uint8_t>{'n', 'o', 'p', 'e'});
        boxes_.texts.clear();
        QVERIFY(!publish_->AddAdvertisement(bad));
        QTRY_COMPARE(
            boxes_.texts,
            QStringList{"Does not support the file or the file is not a valid image file."});
        QCOMPARE(QString::fromStdU16String(CurrentTask()->m_AdImageFile), before);
        QCOMPARE(Find<QLineEdit>(publish_, "edAd")->text(), before);
    }

    void zoomMenuChecksOnlyTheCurrentZoom_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("checked");  // object name of the checked entry, or empty
        QTest::newRow("menu 50%") << "menu" << 50 << "N50";
        QTest::newRow("slider 60: no entry") << "slider" << 60 << "";
        QTest::newRow("slider 75") << "slider" << 75 << "N75";
        QTest::newRow("menu 125%") << "menu" << 125 << "N125";
        QTest::newRow("button: back to 100%") << "button" << 100 << "N100";
    }

    void zoomMenuChecksOnlyTheCurrentZoom() {
        QFETCH(QString, how);
        QFETCH(int, value);
        QFETCH(QString, checked);
        QVERIFY(publish_);
        QMenu* menu = publish_->zoomMenu();
        if (how == "menu") {
            for (QAction* item : menu->actions()) {
                if (item->data().toInt() == value) item->trigger();
            }
        } else if (how == "slider") {
            Find<QSlider>(publish_, "tbZoom")->setValue(value);
        } else {
            QTest::mouseClick(Find<QToolButton>(publish_, "btnZoom"), Qt::LeftButton,
                              Qt::NoModifier, QPoint(10, 10));
        }
        QCOMPARE(publish_->zoom(), value);
        QCOMPARE(Find<QSlider>(publish_, "tbZoom")->value(), value);
        QCOMPARE(Find<QToolButton>(publish_, "btnZoom")->text(), QString("   %1%").arg(value));
        QCOMPARE(qRound(publish_->browser()->zoomFactor() * 100), value);
        // The drop-down arrow shows the menu.
        menu->popup(publish_->mapToGlobal(QPoint(0, 0)));
        QStringList marked;
        for (QAction* item : menu->actions()) {
            if (item->isChecked()) marked << item->objectName();
        }
        menu->hide();
        QCOMPARE(marked, checked.isEmpty() ? QStringList() : QStringList{checked});
        if (value == 50) Shoot("publish-zoom-50.png");
    }

    void openInBrowserAndFolder() {
        QVERIFY(publish_);
        opened_.clear();
        const QByteArray before = driver_->PageText().toUtf8();
        QTest::mouseClick(Find<QPushButton>(publish_, "btnOpen"), Qt::LeftButton);
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(opened_.first().toLocalFile(), driver_->PageFile());
        // The page is not made again for the browser.
        QCOMPARE(driver_->PageText().toUtf8(), before);
        emit Find<QLabel>(publish_, "lblOutputFolder")->linkActivated("folder");
        QTRY_COMPARE(opened_.size(), 2);
        QCOMPARE(opened_.at(1).toLocalFile(), QString::fromStdU16String(Low().GetOutputFolder()));
    }

    // "Finish" closes the window; the main window comes back with a restarted preview.
    void finishRestartsThePreview() {
        QVERIFY(publish_);
        driver_->Finish();
        QTRY_VERIFY_WITH_TIMEOUT(!TopLevel<TfrmPublish>("frmPublish"), 5000);
        publish_ = nullptr;
        driver_.reset();
        QTRY_VERIFY_WITH_TIMEOUT(main_->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(main_->StatusText(0), QString("Ready"), 10000);
    }
};

APP_TEST_MAIN(PublishTest)
#include "PublishTest.moc"
