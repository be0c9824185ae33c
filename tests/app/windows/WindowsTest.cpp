// The progress windows and the recording window's ways out, against the real engine: the
// encoding window's arithmetic, the download wait window's messages, the waiting window, the
// recording window closed on its hint page, closed too early (the recording is discarded) and
// started without the hint; the start page's command addresses and the update answer.
#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/Application.h"
#include "app/Defines.h"
#include "app/Encoding.h"
#include "app/Loading.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/StartPage.h"
#include "app/Task.h"
#include "app/Waiting.h"
#include "app/controls/GraphicsCheckButton.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/app/support/AppTest.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::TopLevel;

namespace {

// Ten seconds of a moving square at 25 frames a second.
QString WriteMovie(const testing_support::TempDir& dir) {
    using namespace flash::swf;
    // Ten seconds at 25 frames a second gives the 250 frames that the loop below fills, one
    // ShowFrame each.
    testing_support::MovieBuilder movie(96, 64, 25, 250);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x102030)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xE0E040))).Rectangle(0, 0, 300, 300);
    movie.Add(square.Build(1));
    for (int f = 0; f < 250; ++f) {
        Matrix m;
        // The square steps 7 units to the right each frame and wraps at 1600, so frame 229 gives
        // 1603 % 1600 = 3 and it starts over near the left edge.
        m.tx = (f * 7) % 1600;
        // Only frame 0 names character 1; later frames pass no character and set the flag so that
        // the existing placement takes the new matrix.
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    const std::string path = dir.File("square.swf");
    testing_support::WriteBytes(path, movie.Write());
    return QString::fromStdString(path);
}

// Subfolders without "." and "..". The recording tests compare this count before and after, to
// show that no output folder was created.
int FolderCount(const QString& folder) {
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT

public slots:
    // A public slot because QDesktopServices::setUrlHandler calls it by name. It records the
    // address instead of opening it.
    void openUrl(const QUrl& url) { opened_.append(url); }

private:
    testing_support::TempDir dir_;
    app_test::MessageBoxes boxes_;
    // Created by StartUp in initTestCase and deleted in cleanupTestCase. Every test shares this
    // one main window.
    TfrmMain* main_ = nullptr;
    QList<QUrl> opened_;

    QString OutputFolder() { return QString::fromStdU16String(CurrentSettings()->m_OutputFolder); }

    // Opens the recording window from the main window and waits for it.
    TfrmTask* StartRecordingWindow() {
        main_->Start();
        TfrmTask* task = nullptr;
        // Polls for up to five seconds for the top-level "frmTask". On timeout it returns null, so
        // the caller's QVERIFY fails.
        if (!QTest::qWaitFor([&] { return (task = TopLevel<TfrmTask>("frmTask")) != nullptr; },
                             5000)) {
            return nullptr;
        }
        return task;
    }

    bool MainWindowBack() {
        // True once the main window is shown again and no recording window is left, within fifteen
        // seconds.
        return QTest::qWaitFor(
            [this] { return main_->isVisible() && !TopLevel<TfrmTask>("frmTask"); }, 15000);
    }

private slots:
    void initTestCase() {
        // The file and https handlers route to openUrl, so opened_ shows what the app tried to
        // open without anything leaving the test.
        QDesktopServices::setUrlHandler("file", this, "openUrl");
        QDesktopServices::setUrlHandler("https", this, "openUrl");
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
        QVERIFY(main_->LoadFlashFile(WriteMovie(dir_)));
        main_->findChild<QPushButton*>("btnPlay")->click();  // pause
    }

    void cleanupTestCase() {
        main_->close();
        delete main_;
    }

    void encodingTimer_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("remaining");
        // Each row is total units, units done and elapsed ms, then the three status fields. Row
        // two has 19 of 1000, which truncates to 1%, and still gives no estimate.
        QTest::newRow("start: no estimate at 0%") << 1000 << 0 << 900 << "0%" << "00:00" << "0:00";
        QTest::newRow("no estimate at 1%") << 1000 << 19 << 5000 << "1%" << "00:05" << "0:00";
        // 20 of 1000 after 10 s projects 1000/20 × 10 = 500 s in all, so 490 s, or 08:10, remain.
        QTest::newRow("2%: the rest of the time") << 1000 << 20 << 10000 << "2%" << "00:10"
                                                   << "08:10";
        // 25000 of 100000 after 1800 s projects 7200 s, leaving 5400 s, which is shown as 90:00
        // and not turned into hours.
        QTest::newRow("minutes are not wrapped into hours")
            << 100000 << 25000 << 1800000 << "25%" << "30:00" << "90:00";
        QTest::newRow("done: the elapsed time stays") << 500 << 500 << 60000 << "100%" << "0:00"
                                                  << "Complete";
    }

    void encodingTimer() {
        QFETCH(int, total);
        QFETCH(int, done);
        QFETCH(int, elapsedMs);
        TfrmEncoding window;
        // Elapsed time is passed in rather than measured, so the status fields at indexes 0, 2 and
        // 4 are deterministic.
        window.Tick(total, done, elapsedMs);
        QTEST(window.StatusText(0), "percent");
        QTEST(window.StatusText(2), "elapsed");
        QTEST(window.StatusText(4), "remaining");
    }

    void encodingWindowIsNotClosedWhileEncoding() {
        auto* window = new TfrmEncoding();
        window->show();
        // close() is refused while encoding, and the window minimizes instead.
        QVERIFY(!window->close());
        QVERIFY(window->isMinimized() || window->windowState() & Qt::WindowMinimized);
        delete window;
    }

    void loadingWindow() {
        {
            TfrmLoading loading(main_);
            loading.show();
            // The native message carries progress 300 and maximum 1200. It arrives asynchronously,
            // so the check retries.
            QVERIFY(Low().PostWindowMessage(loading.handle(), TfrmLoading::WM_DOWNLOAD_PROGRESS,
                                            300, 1200));
            QTRY_COMPARE(loading.progress(), 300);
            QCOMPARE(loading.maximum(), 1200);
            // An end message whose first parameter is 0 accepts the dialog.
            Low().PostWindowMessage(loading.handle(), TfrmLoading::WM_DOWNLOAD_END, 0, 0);
            QTRY_COMPARE(loading.result(), int(QDialog::Accepted));
        }
        {
            // boxes_ collects message box texts. Clearing it leaves only this case's box.
            boxes_.texts.clear();
            TfrmLoading loading(main_);
            loading.show();
            // A nonzero first parameter reports a failure: one message box, then rejection.
            Low().PostWindowMessage(loading.handle(), TfrmLoading::WM_DOWNLOAD_END, 1, 0);
            QTRY_COMPARE(boxes_.texts, QStringList{"Failed to download file."});
            QCOMPARE(loading.result(), int(QDialog::Rejected));
        }
    }

    void waitingWindow() {
        TfrmWaiting waiting(main_);
        waiting.show();
        Low().PostWindowMessage(waiting.handle(), mervane::WM_WAIT_PROGRESS, 42, 0);
        QTRY_COMPARE(waiting.progress(), 42);
        QTest::keyClick(&waiting, Qt::Key_Escape);  // Escape does not close it
        QVERIFY(waiting.isVisible());
        // Only the end message hides the waiting window.
        Low().PostWindowMessage(waiting.handle(), mervane::WM_WAIT_END, 0, 0);
        QTRY_VERIFY(!waiting.isVisible());
    }

    void closedOnTheHintPageReturnsWithoutRecording() {
        // 0 makes the recording window open on its hint page.
        CurrentSettings()->m_bSkipHint = 0;
        const int folders = FolderCount(OutputFolder());
        TfrmTask* task = StartRecordingWindow();
        QVERIFY(task);
        QVERIFY(!main_->isVisible());
        // On the hint page nothing is loaded yet.
        QVERIFY(!task->loaded());
        task->close();
        QVERIFY(MainWindowBack());
        // An unchanged folder count means the recording wrote nothing.
        QCOMPARE(FolderCount(OutputFolder()), folders);
    }

    void skippedHintRecordsAtOnceAndEarlyCloseDiscards() {
        // -1 skips the hint page, so the movie loads at once.
        CurrentSettings()->m_bSkipHint = -1;
        const int folders = FolderCount(OutputFolder());
        TfrmTask* task = StartRecordingWindow();
        QVERIFY(task);
        QTRY_VERIFY_WITH_TIMEOUT(task->loaded(), 10000);
        auto* start = task->findChild<TGraphicsCheckButton*>("btnStart");
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000);
        // Finish stays disabled until something has been recorded.
        QVERIFY(!task->findChild<QPushButton*>("btnFinish")->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);  // recording, at real speed
        QCOMPARE(task->StatusText(0), QString("Recording ..."));
        // 700 ms is under the two seconds after which a recording becomes encodable.
        QTest::qWait(700);
        QVERIFY(!task->encodable());
        task->close();  // before two seconds: thrown away
        QVERIFY(MainWindowBack());
        // The main window first reports Ready, then the cancelled result is read.
        QTRY_COMPARE_WITH_TIMEOUT(main_->StatusText(0), QString("Ready"), 10000);
        QCOMPARE(Low().GetRecordingResult(), int(mervane::kRecordingCancelled));
        QCOMPARE(FolderCount(OutputFolder()), folders);
        // Nothing may have been opened, not even the output folder.
        QVERIFY(opened_.isEmpty());
    }

    void startPageCommands() {
        // A fresh start page, as after the Options dialog.
        main_->ShowOutputFolder();
        auto* page = main_->findChild<StartPage*>("WebBrowser1");
        QTRY_VERIFY_WITH_TIMEOUT(page->documentComplete(), 30000);
        // The spy is attached after the page has loaded, so it counts only the two navigations
        // below.
        QSignalSpy commands(page, &StartPage::command);
        // Any other address is refused and does nothing.
        page->page()->runJavaScript("window.location.href = 'https://example.org/';");
        QTRY_COMPARE_WITH_TIMEOUT(commands.size(), 1, 5000);
        QCOMPARE(commands.at(0).at(0).toString(), QString());
        QCOMPARE(page->url().host(), QString());  // still the local page
        // "folder" opens the publish folder.
        opened_.clear();
        // Clicking the link that ends in /command/folder emits "folder" and opens the output
        // folder as a local file.
        page->page()->runJavaScript(
            "document.querySelector('a[href$=\"/command/folder\"]').click();");
        QTRY_COMPARE_WITH_TIMEOUT(commands.size(), 2, 5000);
        QCOMPARE(commands.at(1).at(0).toString(), QString("folder"));
        QTRY_COMPARE(opened_.size(), 1);
        QCOMPARE(opened_.first().toLocalFile(), OutputFolder());
    }

    void updateAnswer() {
        opened_.clear();
        boxes_.texts.clear();
        // An older or equal version says nothing.
        Low().PostWindowMessage(main_->notifyHandle(), WM_UPDATE_AVAILABLE, 0, 1);
        // The absence of a box cannot be polled for, so the test waits a fixed 200 ms.
        QTest::qWait(200);
        QVERIFY(boxes_.texts.isEmpty());
        // A newer one asks (the box's default answer here is Yes, which opens the address).
        Low().PostWindowMessage(main_->notifyHandle(), WM_UPDATE_AVAILABLE, 99 << 16, 0);
        QTRY_COMPARE(boxes_.texts, QStringList{"New version detected, do you want to update?"});
    }
};

APP_TEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
