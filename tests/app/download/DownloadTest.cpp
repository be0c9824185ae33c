// "Download From Web" against the real engine and a test server on 127.0.0.1: the address
// dialog's table; a page with one movie (list disabled, the movie downloads and opens in the main
// window, the download window closes); a page with several movies, one in an inline frame and
// one written by a script after the load ("All" and the list page, choosing entries, links in
// the list page); "Save as ..."; a failed download; pages without movies, missing or
// unreachable; pop-up windows; cancelling the page load. Pictures of the window go to the
// tests' build folder.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <functional>

#include "app/Application.h"
#include "app/Download.h"
#include "app/Functions.h"
#include "app/Loading.h"
#include "app/LowInterface.h"
#include "app/Main.h"
#include "app/Url.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/app/support/AppTest.h"
#include "tests/support/HttpServer.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

using namespace app;
using app_test::Find;
using app_test::TopLevel;
using testing_support::HttpAnswer;

namespace {

// A second of a moving square, w x h.
std::string MovieBytes(int w, int h) {
    using namespace flash::swf;
    // A 25-frame movie: frame 0 places character 1, and each later frame moves it, with tx
    // advancing 20 per frame.
    testing_support::MovieBuilder movie(w, h, 25, 25);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x203040)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0x40C0E0))).Rectangle(0, 0, 400, 400);
    movie.Add(square.Build(1));
    for (int f = 0; f < 25; ++f) {
        Matrix m;
        m.tx = f * 20;
        movie.Place(1, f == 0 ? std::optional<uint16_t>(1) : std::nullopt, f > 0, m).ShowFrame();
    }
    // Returned as a string so the server can send it and tests can compare file contents with it
    // byte for byte.
    const std::vector<uint8_t> bytes = movie.Write();
    return std::string(bytes.begin(), bytes.end());
}

// Builds an object element whose movie parameter is the given path, relative to the page.
std::string FlashObject(const std::string& movie, int w, int h) {
    return "<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\"><param name=\"movie\" value=\"" + movie + "\"></object>";
}

std::string Page(const std::string& body) {
    return "<!DOCTYPE html><html><head><title>Movies</title></head><body>" + body +
           "</body></html>";
}

QString ShotFolder() {
    return qEnvironmentVariable("REELWRIGHT_TESTS", QStringLiteral("."));
}

// Runs `act` once on the visible top-level window with this object name, when it appears.
void WhenShown(const char* name, std::function<void(QWidget*)> act) {
    // Polls every 20 ms because the window usually appears inside a nested event loop, such as a
    // modal dialog or a blocking call, that the test cannot wait on directly. It keeps polling
    // until such a window is visible. The timer has no parent and deletes itself after the single
    // run.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* window = TopLevel<QWidget>(name);
        if (!window) return;
        timer->stop();
        timer->deleteLater();
        act(window);
    });
    timer->start();
}

}  // namespace

class DownloadTest : public QObject {
    Q_OBJECT

private:
    // dir_ is the temporary folder that receives files saved with "Save as".
    testing_support::TempDir dir_;
    testing_support::HttpServer server_;
    // boxes_ collects the texts of the message boxes shown, so tests can check for no message or
    // an exact message.
    app_test::MessageBoxes boxes_;
    // The main window from StartUp, kept for the whole run and deleted in cleanupTestCase.
    TfrmMain* main_ = nullptr;
    // The bytes served as /movie1.swf, compared with the file the main window opens.
    std::string movie1_;

    QString Url(const std::string& target) const {
        return QString::fromStdString(server_.Url(target));
    }

    // A download window showing the scan of target (null when it closed itself).
    QPointer<TfrmDownload> Open(const std::string& target) {
        // The window deletes itself when a scan fails, so callers get a QPointer that reads null
        // after it closes.
        QPointer<TfrmDownload> window = new TfrmDownload();
        window->show();
        window->BeginNavigate(Url(target));
        return window;
    }

    // The same server under another origin ("localhost" instead of the address).
    std::string OtherOrigin(const std::string& target) const {
        std::string url = server_.Url(target);
        return url.replace(url.find("127.0.0.1"), 9, "localhost");
    }

    bool Requested(const std::string& target) {
        // Looks for the exact path in the server's log of requests.
        const std::vector<std::string> requests = server_.Requests();
        return std::find(requests.begin(), requests.end(), target) != requests.end();
    }

    // The window once its browser has drawn the page (two grabs in a row agree).
    void Shoot(TfrmDownload* window, const char* name) {
        // Waits up to 20 x 300 ms. It stops when two successive grabs are identical, and i > 0
        // requires at least two waits first.
        QImage last = window->browser2()->grab().toImage();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(300);
            QImage now = window->browser2()->grab().toImage();
            const bool settled = now == last;
            last = std::move(now);
            if (settled && i > 0) break;
        }
        window->grab().save(ShotFolder() + "/" + name);
    }

    static QSet<QWidget*> VisibleWindows() {
        QSet<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) windows.insert(w);
        }
        return windows;
    }

    // The texts of the movie list in display order, including "All" when present.
    static QStringList Entries(TfrmDownload* window) {
        auto* list = Find<QComboBox>(window, "cmbURLList");
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        return entries;
    }

private slots:
    // Every page and movie is registered before the main window starts. Paths that are never set,
    // such as /gone.html and /missing.swf, are answered as missing.
    void initTestCase() {
        QVERIFY(server_.Ready());
        movie1_ = MovieBytes(96, 64);
        server_.Set("/one.html", testing_support::HtmlPage(
                                     Page("<h1>One</h1>" + FlashObject("movie1.swf", 96, 64))));
        server_.Set("/movie1.swf", testing_support::Binary(movie1_));
        server_.Set("/a.swf", testing_support::Binary(MovieBytes(40, 30)));
        server_.Set("/sub/b.swf", testing_support::Binary(MovieBytes(30, 20)));
        server_.Set("/late.swf", testing_support::Binary(MovieBytes(20, 10)));
        // The third movie is written by a script after the load; its name is never in the
        // page's text.
        server_.Set("/many.html",
                    testing_support::HtmlPage(Page(
                        "<embed src=\"a.swf\" width=\"400\" height=\"300\">"
                        // A frame of another origin (the page's view cannot read it; its
                        // document is fetched as the server sends it) stands before the
                        // readable one, whose movie is read against its own address.
                        "<iframe src=\"" +
                        OtherOrigin("/other.html") +
                        "\"></iframe>"
                        "<iframe src=\"sub/frame.html\" width=\"320\" height=\"240\"></iframe>"
                        "<div id=\"late\"></div><script>"
                        "window.addEventListener('load', function () { setTimeout(function () {"
                        " var e = document.createElement('embed');"
                        " e.src = 'la' + 'te.s' + 'wf'; e.width = 200; e.height = 100;"
                        " document.getElementById('late').appendChild(e); }, 300); });"
                        "</script>")));
        server_.Set("/sub/frame.html",
                    testing_support::HtmlPage(Page(FlashObject("b.swf", 300, 200))));
        server_.Set("/other.html",
                    testing_support::HtmlPage(Page(FlashObject("hidden.swf", 640, 480))));
        server_.Set("/none.html", testing_support::HtmlPage(Page("<p>Nothing to see.</p>")));
        server_.Set("/broken.html",
                    testing_support::HtmlPage(Page(FlashObject("missing.swf", 96, 64))));
        server_.Set("/popup.html",
                    testing_support::HtmlPage(
                        Page(FlashObject("movie1.swf", 96, 64) +
                             "<a id=\"out\" href=\"/opened-by-link.html\" target=\"_blank\">x</a>"
                             "<script>window.open('/opened-by-script.html');"
                             "document.getElementById('out').click();</script>")));
        server_.Set("/moves-by-script.html",
                    testing_support::HtmlPage(Page("<script>location.replace('one.html')</script>"
                                                   "<p>Moving on</p>")));
        server_.Set("/moves-by-refresh.html",
                    testing_support::HtmlPage("<!DOCTYPE html><html><head><meta "
                                              "http-equiv=\"refresh\" content=\"0; url=one.html\">"
                                              "</head><body>Moving on</body></html>"));
        server_.Set("/redirect.html", testing_support::Redirect("/one.html"));
        // StartUp creates the main window the download flow returns to.
        main_ = StartUp();
        QVERIFY(main_);
        main_->show();
    }

    void cleanupTestCase() {
        main_->close();
        delete main_;
    }

    void webAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << "http://example.org/a.html"
                              << "http://example.org/a.html";
        QTest::newRow("https, spaces around") << "  https://example.org/  "
                                              << "https://example.org/";
        QTest::newRow("bare host") << "example.org/page"
                                   << "http://example.org/page";
        QTest::newRow("host and port") << "localhost:8080/x"
                                       << "http://localhost:8080/x";
        QTest::newRow("only the scheme") << "http://"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("ftp") << "ftp://example.org/a.swf"
                             << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
    }

    void webAddress() {
        QFETCH(QString, typed);
        QTEST(TfrmUrl::WebAddress(typed), "address");
    }

    // A refused address keeps the dialog open with a message.
    void addressDialogRefusesOtherSchemes() {
        boxes_.texts.clear();
        TfrmUrl dialog;
        QCOMPARE(dialog.windowTitle(), QString("Intput web ..."));
        auto* edit = Find<QLineEdit>(&dialog, "edHttp");
        QCOMPARE(edit->text(), QString("http://"));
        dialog.show();
        edit->setText("ftp://example.org/");
        Find<QPushButton>(&dialog, "btnOk")->click();
        QTRY_COMPARE(boxes_.texts.size(), 1);
        QVERIFY(dialog.isVisible());
        edit->setText("example.org");
        Find<QPushButton>(&dialog, "btnOk")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.address(), QString("http://example.org"));
    }

    // The whole flow from the main window: the address, the scan, one movie, the download.
    void oneMovieDownloadsAndOpens() {
        boxes_.texts.clear();
        // The hook is set before the menu action, because DonwloadFileFromWeb shows the address
        // dialog and blocks. The action is queued with singleShot so this test reaches its QTRY
        // wait meanwhile.
        WhenShown("frmUrl", [this](QWidget* dialog) {
            Find<QLineEdit>(dialog, "edHttp")->setText(Url("/one.html"));
            Find<QPushButton>(dialog, "btnOk")->click();
        });
        QTimer::singleShot(0, main_, [this] { main_->DonwloadFileFromWeb(); });
        QPointer<TfrmDownload> window;
        QTRY_VERIFY_WITH_TIMEOUT((window = TopLevel<TfrmDownload>("frmDownload")) != nullptr,
                                 10000);
        // The main window hides while the download window is open.
        QVERIFY(!main_->isVisible());
        QCOMPARE(window->windowTitle(), QString("Download from web"));
        // The window closes itself on a failed load or scan, with a message.
        QTRY_VERIFY_WITH_TIMEOUT(!window || Find<QWidget>(window, "Panel1")->isVisible(), 60000);
        // The window still exists, and no message was shown during the scan.
        QVERIFY2(window && boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        // With one movie there is a single entry, the list is disabled, both buttons are enabled,
        // there is no list page, and the browser shows the movie itself.
        QCOMPARE(Entries(window), QStringList{Url("/movie1.swf")});
        QVERIFY(!Find<QComboBox>(window, "cmbURLList")->isEnabled());
        QVERIFY(Find<QPushButton>(window, "btnDownload")->isEnabled());
        QVERIFY(Find<QPushButton>(window, "btnSaveAs")->isEnabled());
        QVERIFY(window->homeUrl().isEmpty());
        QVERIFY(window->browser2()->isVisible());
        QTRY_COMPARE(window->browser2()->url(), QUrl(Url("/movie1.swf")));
        Shoot(window, "download_one.png");

        // Downloading closes the window and brings back the main window. The movie then opens as
        // the current task, with its file holding exactly the served bytes.
        Find<QPushButton>(window, "btnDownload")->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
        QTRY_VERIFY(main_->isVisible());
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        TaskInfo* task = CurrentTask();
        QVERIFY(task);
        const QString file = FromField(task->m_FlashFile);
        QVERIFY2(file.endsWith("tarnwick[9].swf"), qPrintable(file));
        QFile opened(file);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll().toStdString(), movie1_);
        // 25 frames, as MovieBytes builds them.
        QCOMPARE(task->m_TotalFrames, 25);
        // Playback is paused so it does not run on under the later tests.
        main_->findChild<QPushButton*>("btnPlay")->click();  // pause
    }

    void severalMoviesShowTheList() {
        boxes_.texts.clear();
        QPointer<TfrmDownload> window = Open("/many.html");
        QVERIFY(window);
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        // Largest first; the frames' movies (the other origin's too) and the one the script
        // wrote are there.
        QVERIFY(Requested("/other.html"));
        // The order follows width x height: hidden 640 x 480 = 307200, a 400 x 300 = 120000, b 300
        // x 200 = 60000, late 200 x 100 = 20000. b is resolved against the frame's address /sub/.
        QCOMPARE(Entries(window),
                 (QStringList{"All", QString::fromStdString(OtherOrigin("/hidden.swf")),
                              Url("/a.swf"), Url("/sub/b.swf"), Url("/late.swf")}));
        auto* list = Find<QComboBox>(window, "cmbURLList");
        auto* download = Find<QPushButton>(window, "btnDownload");
        auto* saveAs = Find<QPushButton>(window, "btnSaveAs");
        QVERIFY(list->isEnabled());
        // "All" is chosen at first, so nothing can be downloaded until a movie is picked, and the
        // browser shows the list page Download.html.
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(!download->isEnabled());
        QVERIFY(!saveAs->isEnabled());
        QVERIFY(window->homeUrl().endsWith("/Download.html"));
        QTRY_COMPARE(window->browser2()->url(), QUrl(window->homeUrl()));
        Shoot(window, "download_list.png");

        // An entry shows the movie and enables the buttons; "All" again the list page.
        list->setCurrentIndex(3);
        QTRY_COMPARE(window->browser2()->url(), QUrl(Url("/sub/b.swf")));
        QVERIFY(download->isEnabled());
        QVERIFY(saveAs->isEnabled());
        list->setCurrentIndex(0);
        QTRY_COMPARE(window->browser2()->url(), QUrl(window->homeUrl()));
        QVERIFY(!download->isEnabled());
        QVERIFY(!saveAs->isEnabled());
        QTRY_VERIFY(!window->browser2()->page()->isLoading());

        // A movie's link in the list page selects the movie.
        window->browser2()->page()->runJavaScript(
            "document.querySelector('a[href$=\"late.swf\"]').click()");
        // Index 4 is /late.swf. A bare movie shown in the browser has its address as its title.
        QTRY_COMPARE(list->currentIndex(), 4);
        QTRY_COMPARE(window->browser2()->url(), QUrl(Url("/late.swf")));
        QTRY_COMPARE(window->browser2()->title(), Url("/late.swf"));
        QTRY_VERIFY(!window->browser2()->page()->isLoading());
        QVERIFY(download->isEnabled());
        QVERIFY(Find<QPushButton>(window, "btnBack")->isEnabled());
        // A link to something else selects "All".
        window->browser2()->page()->runJavaScript(
            QStringLiteral("var a = document.createElement('a'); a.href = '%1';"
                           "document.body.appendChild(a); a.click();")
                .arg(Url("/none.html")));
        QTRY_COMPARE(window->browser2()->url(), QUrl(Url("/none.html")));
        // Going to a page that is not a movie selects "All" and disables downloading.
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(!download->isEnabled());
        // A step back selects what the browser shows again (the browser may step over pages
        // that were shown without a click).
        Find<QPushButton>(window, "btnBack")->click();
        QTRY_VERIFY(window->browser2()->url() != QUrl(Url("/none.html")));
        QTRY_VERIFY(!window->browser2()->page()->isLoading());
        if (window->browser2()->url() == QUrl(window->homeUrl())) {
            QCOMPARE(list->currentIndex(), 0);
        } else {
            QTRY_COMPARE(list->currentText(), window->browser2()->title());
        }

        // "Save as ..." keeps the movie in the chosen file; the window stays.
        list->setCurrentIndex(4);
        QTRY_COMPARE(window->browser2()->title(), Url("/late.swf"));
        QTRY_VERIFY(!window->browser2()->page()->isLoading());
        QCOMPARE(list->currentIndex(), 4);
        QVERIFY(saveAs->isEnabled());
        // The dialog suggests the movie's own name; the test types another one.
        const QString folder = QString::fromStdString(dir_.File(""));
        QString suggested;
        // saveAs->click() returns only after the dialog is accepted inside it, so suggested is
        // filled by the time it is checked. The name typed without an extension is saved as
        // kept.swf.
        WhenShown("SaveDialog1", [folder, &suggested](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            suggested = files->selectedFiles().value(0);
            files->setDirectory(folder);
            Find<QLineEdit>(files, "fileNameEdit")->setText("kept");
            QMetaObject::invokeMethod(files, "accept");
        });
        saveAs->click();
        QVERIFY2(suggested.endsWith("/late.swf"), qPrintable(suggested));
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        QFile kept(QDir(folder).filePath("kept.swf"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compared with a fresh MovieBytes(20, 10), the same call that produced /late.swf.
        QCOMPARE(kept.readAll().toStdString(), MovieBytes(20, 10));
        QVERIFY(window && window->isVisible());
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // A movie's own address is a page with that one movie; a page that moves on by script or by
    // a refresh is scanned where it arrives.
    void addressesThatLeadToOneMovie_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("the movie itself") << "/movie1.swf";
        QTest::newRow("script moves on") << "/moves-by-script.html";
        QTest::newRow("refresh moves on") << "/moves-by-refresh.html";
        QTest::newRow("server redirect") << "/redirect.html";
    }

    // Each address must end with the single entry /movie1.swf and downloading enabled.
    void addressesThatLeadToOneMovie() {
        QFETCH(QString, target);
        boxes_.texts.clear();
        QPointer<TfrmDownload> window = Open(target.toStdString());
        QVERIFY2(window, qPrintable(boxes_.texts.join('\n')));
        QCOMPARE(Entries(window), QStringList{Url("/movie1.swf")});
        QVERIFY(Find<QPushButton>(window, "btnDownload")->isEnabled());
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void failedDownloadKeepsTheWindow() {
        boxes_.texts.clear();
        // The current task's file is recorded, to show that a failed download opens nothing.
        const QString before = FromField(CurrentTask()->m_FlashFile);
        QPointer<TfrmDownload> window = Open("/broken.html");
        QVERIFY(window);
        // /missing.swf is never registered, so the server answers 404, and the message must say
        // so.
        QCOMPARE(Entries(window), QStringList{Url("/missing.swf")});
        Find<QPushButton>(window, "btnDownload")->click();
        QTRY_COMPARE(boxes_.texts.size(), 1);
        QVERIFY2(boxes_.texts.first().startsWith("Failed to download file.\n"),
                 qPrintable(boxes_.texts.first()));
        QVERIFY2(boxes_.texts.first().contains("404"), qPrintable(boxes_.texts.first()));
        QVERIFY(window && window->isVisible());
        QCOMPARE(FromField(CurrentTask()->m_FlashFile), before);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // Cancel in the download's wait stops it: no message, nothing opened, the window stays.
    void cancelledDownloadKeepsTheWindow() {
        boxes_.texts.clear();
        testing_support::HttpServer stalled;
        // This server sends 100000 of the 200000 bytes and then holds the connection, so the
        // download waits half done.
        HttpAnswer half = testing_support::Binary(std::string(200000, 'x'));
        half.end = HttpAnswer::End::Hold;
        half.sentBytes = 100000;
        stalled.Set("/stalled.swf", half);
        const std::string page =
            "<embed src=\"" + stalled.Url("/stalled.swf") + "\" width=\"100\" height=\"100\">";
        server_.Set("/stalled.html", testing_support::HtmlPage(Page(page)));
        const QString before = FromField(CurrentTask()->m_FlashFile);
        QPointer<TfrmDownload> window = Open("/stalled.html");
        QVERIFY(window);
        QString caption;
        int progress = 0;
        QTimer watch;
        watch.setInterval(20);
        // The click below blocks while the loading window runs. This timer finds the window once
        // progress is above 0, records its title and progress, and presses Cancel.
        connect(&watch, &QTimer::timeout, [&] {
            auto* loading = TopLevel<TfrmLoading>("frmLoading");
            if (!loading || loading->progress() <= 0) return;
            watch.stop();
            caption = loading->windowTitle();
            progress = loading->progress();
            Find<QPushButton>(loading, "btnCancel")->click();
        });
        watch.start();
        Find<QPushButton>(window, "btnDownload")->click();
        QCOMPARE(caption, QString("Downloading..."));
        // Progress is counted in bytes received, so it equals the 100000 sent.
        QCOMPARE(progress, 100000);
        // Gives a late message the time to appear before the check for none.
        QTest::qWait(300);
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
        QVERIFY(window && window->isVisible());
        QCOMPARE(FromField(CurrentTask()->m_FlashFile), before);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void pagesWithoutMovies_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("no movie") << Url("/none.html") << "No found flash on the web.";
        QTest::newRow("missing page") << Url("/gone.html") << "Navigate Error.";
        QTest::newRow("unreachable") << "http://127.0.0.1:9/"
                                     << "Navigate Error.";
    }

    void pagesWithoutMovies() {
        QFETCH(QString, url);
        boxes_.texts.clear();
        QPointer<TfrmDownload> window = new TfrmDownload();
        window->show();
        // For each row the window closes itself, leaving exactly the expected message.
        window->BeginNavigate(url);
        QTRY_VERIFY(window.isNull());
        QTEST(boxes_.texts.join('\n'), "message");
    }

    void popUpsNeverOpen() {
        // Windows visible beforehand are excluded, so the only new one can be the download window.
        const QSet<QWidget*> before = VisibleWindows();
        QPointer<TfrmDownload> window = Open("/popup.html");
        QVERIFY(window);
        // The list browser refuses them as well.
        window->browser2()->page()->runJavaScript(
            QStringLiteral("window.open('%1')").arg(Url("/opened-by-list.html")));
        // Gives the pop-ups time to be requested before the server's log is checked.
        QTest::qWait(500);
        QVERIFY(!Requested("/opened-by-script.html"));
        QVERIFY(!Requested("/opened-by-link.html"));
        QVERIFY(!Requested("/opened-by-list.html"));
        QCOMPARE(VisibleWindows() - before, QSet<QWidget*>{window.data()});
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // Cancel while the page loads closes the window; the main window comes back.
    void cancelledLoadClosesTheWindow() {
        boxes_.texts.clear();
        testing_support::HttpServer slow;
        // Only 10 bytes are sent and then the connection is held, so the load never finishes on
        // its own.
        HttpAnswer held = testing_support::HtmlPage(Page("<p>slow</p>"));
        held.end = HttpAnswer::End::Hold;
        held.sentBytes = 10;
        slow.Set("/slow.html", held);
        // The main window is hidden first, so its return after the cancel can be seen.
        main_->hide();
        QString caption;
        WhenShown("frmLoading", [&caption](QWidget* loading) {
            caption = loading->windowTitle();
            Find<QPushButton>(loading, "btnCancel")->click();
        });
        QPointer<TfrmDownload> window = new TfrmDownload();
        window->show();
        window->BeginNavigate(QString::fromStdString(slow.Url("/slow.html")));
        // BeginNavigate returns only after the loading window was cancelled, so the caption is
        // already recorded here.
        QCOMPARE(caption, QString("Loding ..."));
        QTRY_VERIFY(window.isNull());
        QTRY_VERIFY(main_->isVisible());
        QVERIFY2(boxes_.texts.isEmpty(), qPrintable(boxes_.texts.join('\n')));
    }
};

APP_TEST_MAIN(DownloadTest)
#include "DownloadTest.moc"
