// Background downloads and page fetches against a test server on 127.0.0.1: progress, cancel,
// every kind of failure with its text, and never a partial file at the destination.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/platform/HostWindows.h"
#include "engine/web/Download.h"
#include "engine/web/PageFetch.h"
#include "engine/web/Transfer.h"
#include "engine/web/WebScan.h"
#include "mervane/Messages.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

namespace mervane {
namespace {

using testing_support::HttpAnswer;
using testing_support::HttpServer;

// Done and total come from the progress message's wParam and lParam.
struct Progress {
    uintptr_t done;
    intptr_t total;
};

// A host window of this thread standing for the application's wait window: it records the
// progress it is sent and answers with `reply`, and remembers the end.
class WaitWindow {
public:
    // The default reply, 1, lets the download go on; any other reply cancels it. The window keeps
    // `this` as its context, so a WaitWindow must stay where it was built, and each test keeps one
    // as a local.
    explicit WaitWindow(std::function<intptr_t(const Progress&)> reply =
                            [](const Progress&) -> intptr_t { return 1; })
        : reply_(std::move(reply)) {
        MervaneHostWindow description{};
        description.size = sizeof(description);
        description.context = this;
        description.handleMessage = [](void* context, HWND, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) -> intptr_t {
            auto* self = static_cast<WaitWindow*>(context);
            // The report is stored before `reply` runs, so the reply sees it as the last entry and
            // progress() keeps every report, including the one that cancelled.
            if (message == WM_DOWNLOAD_PROGRESS) {
                self->progress_.push_back({wParam, lParam});
                return self->reply_(self->progress_.back());
            }
            // The end message carries the result code in wParam; every other message is answered
            // with 0.
            if (message == WM_DOWNLOAD_END) self->ends_.push_back(static_cast<int32_t>(wParam));
            return 0;
        };
        window_ = CreateHostWindow(&description);
    }
    ~WaitWindow() { DestroyHostWindow(window_); }
    HWND Handle() const { return window_; }

    // Downloads url to path and serves the window until the end arrives (at most 20 s).
    int32_t Download(const std::string& url, const std::string& path) {
        const void* started = DownloadFile(window_, FromUtf8(url).c_str(), FromUtf8(path).c_str());
        EXPECT_NE(started, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ends_.empty() && std::chrono::steady_clock::now() < deadline) PumpMessages(100);
        EXPECT_EQ(ends_.size(), 1u);
        return ends_.empty() ? -1 : ends_.front();
    }
    // After a successful download the text is empty, as the first test checks.
    std::string ErrorText() const {
        char text[1024];
        GetDownloadError(window_, text, sizeof text);
        return text;
    }
    const std::vector<Progress>& progress() const { return progress_; }

private:
    std::function<intptr_t(const Progress&)> reply_;
    HWND window_ = nullptr;
    std::vector<Progress> progress_;
    std::vector<int32_t> ends_;
};

// The added i / 251 term keeps the bytes from repeating every 256, so a chunk written at the wrong
// offset is unlikely to compare equal.
std::string Bytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class Downloads : public ::testing::Test {
protected:
    // libcurl reads both spellings of no_proxy; setting them keeps a proxy from the environment
    // out of requests to the local server.
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ASSERT_TRUE(server_.Ready());
        // Transfer limits are shared state: they are saved here and restored in TearDown so a test
        // that lowers them cannot affect later tests.
        saved_ = GetTransferLimits();
    }
    void TearDown() override { SetTransferLimits(saved_); }
    std::string Destination() const { return dir_.File("movie.swf"); }
    // Everything in the destination's folder.
    std::vector<std::string> FolderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    HttpServer server_;
    testing_support::TempDir dir_;
    TransferLimits saved_;
};

TEST_F(Downloads, ProgressIsSentAsTheMovieArrivesAndTheFileAppearsWhenComplete) {
    const std::string movie = Bytes(1 << 20);
    server_.Set("/movie.swf", testing_support::Binary(movie));
    WaitWindow window;
    ASSERT_EQ(window.Download(server_.Url("/movie.swf"), Destination()), kDownloadOk)
        << window.ErrorText();
    EXPECT_EQ(testing_support::ReadText(Destination()), movie);
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"movie.swf"});
    EXPECT_EQ(window.ErrorText(), "");
    const auto& progress = window.progress();
    // libcurl reports as often as it likes (on a fast connection perhaps once); the last report
    // is the whole movie.
    ASSERT_FALSE(progress.empty());
    // Every report carries the announced size as total, and done rises strictly from one report to
    // the next.
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].total, static_cast<intptr_t>(movie.size()));
        if (i > 0) {
            EXPECT_GT(progress[i].done, progress[i - 1].done);
        }
    }
    EXPECT_EQ(progress.back().done, movie.size());
}

TEST_F(Downloads, RedirectsAreFollowed) {
    // The first redirect is absolute and the second is a path, resolved against the server the
    // first one led to.
    server_.Set("/old", testing_support::Redirect(server_.Url("/older")));
    server_.Set("/older", testing_support::Redirect("/new.swf"));
    server_.Set("/new.swf", testing_support::Binary("FWS movie"));
    WaitWindow window;
    ASSERT_EQ(window.Download(server_.Url("/old"), Destination()), kDownloadOk)
        << window.ErrorText();
    EXPECT_EQ(testing_support::ReadText(Destination()), "FWS movie");
}

TEST_F(Downloads, AReplyOtherThanOneCancelsMidWayAndLeavesNothing) {
    HttpAnswer answer = testing_support::Binary(Bytes(1 << 20));
    // 256 KiB are sent and the connection is then held open, so only the reply can end the
    // download.
    answer.end = HttpAnswer::End::Hold;  // the rest never comes: only the cancel ends it
    answer.sentBytes = 256 * 1024;
    server_.Set("/movie.swf", answer);
    // The first report with any bytes is answered with 0, cancelling the download while the file
    // is incomplete.
    WaitWindow window([](const Progress& p) -> intptr_t { return p.done > 0 ? 0 : 1; });
    EXPECT_EQ(window.Download(server_.Url("/movie.swf"), Destination()), kDownloadCancelled);
    EXPECT_GT(window.progress().back().done, 0u);
    EXPECT_TRUE(FolderContents().empty());
    EXPECT_EQ(window.ErrorText(), "the download was cancelled");
}

TEST_F(Downloads, EveryFailureIsReportedWithItsTextAndLeavesNoFile) {
    TransferLimits limits = saved_;
    // 64 KiB is small enough for the 100000-byte answers to exceed, and a one-second stall makes
    // the stalled case end quickly.
    limits.maxMovieBytes = 64 * 1024;
    limits.stallSeconds = 1;
    SetTransferLimits(limits);

    HttpAnswer dropped = testing_support::Binary(Bytes(50000));
    dropped.end = HttpAnswer::End::Drop;
    dropped.sentBytes = 5000;
    server_.Set("/dropped.swf", dropped);
    // A redirect to itself repeats until the redirect limit is reached.
    server_.Set("/loop", testing_support::Redirect("/loop"));
    server_.Set("/big.swf", testing_support::Binary(Bytes(100000)));
    HttpAnswer unannounced = testing_support::Binary(Bytes(100000));
    // Without a Content-Length the size limit can only be hit while the bytes arrive, not from the
    // headers.
    unannounced.announceLength = false;
    server_.Set("/unannounced.swf", unannounced);
    HttpAnswer stalled = testing_support::Binary(Bytes(1000));
    stalled.end = HttpAnswer::End::Hold;
    // No body byte is ever sent and the connection stays open, so only the stall limit ends it.
    stalled.sentBytes = 0;
    server_.Set("/stalled.swf", stalled);
    // The server is reached over http, but the address it redirects to has another scheme and must
    // be refused.
    server_.Set("/to-file", testing_support::Redirect("file:///etc/passwd"));
    // An answer with only its status set; /missing.swf is never set, so the server answers it with
    // 404.
    server_.Set("/forbidden.swf", [] {
        HttpAnswer answer;
        answer.status = "403 Forbidden";
        return answer;
    }());

    struct Case {
        std::string url;
        DownloadResult result;
        const char* text;  // a part of the error text
    } cases[] = {
        {server_.Url("/missing.swf"), kDownloadHttpError, "HTTP status 404"},
        {server_.Url("/forbidden.swf"), kDownloadHttpError, "HTTP status 403"},
        {server_.Url("/dropped.swf"), kDownloadConnectionDropped, "closed before the whole file"},
        {server_.Url("/loop"), kDownloadTooManyRedirects, "more than 5 times"},
        {server_.Url("/big.swf"), kDownloadTooBig, "larger than 65536 bytes"},
        {server_.Url("/unannounced.swf"), kDownloadTooBig, "larger than 65536 bytes"},
        {server_.Url("/stalled.swf"), kDownloadTimedOut, "stopped answering"},
        {server_.Url("/to-file"), kDownloadRefusedAddress, "only http and https"},
        {"javascript:alert(1)//x.swf", kDownloadRefusedAddress, "only http and https"},
        {"data:application/x-shockwave-flash;base64,RldT", kDownloadRefusedAddress,
         "only http and https"},
        {"file:///etc/passwd", kDownloadRefusedAddress, "only http and https"},
        {"http://127.0.0.1:1/x.swf", kDownloadConnectFailed, "could not connect"},
    };
    // A fresh window for each case keeps one case's progress, end and error text out of the next.
    for (const Case& c : cases) {
        WaitWindow window;
        EXPECT_EQ(window.Download(c.url, Destination()), c.result) << c.url;
        EXPECT_NE(window.ErrorText().find(c.text), std::string::npos)
            << c.url << ": " << window.ErrorText();
        EXPECT_TRUE(FolderContents().empty()) << c.url;
    }
}

TEST_F(Downloads, AFailedDownloadLeavesAnEarlierFileAsItWas) {
    // The earlier file must survive a download that drops after 50000 of its 100000 bytes, with
    // nothing else added to the folder.
    ASSERT_TRUE(testing_support::WriteBytes(Destination(), {'o', 'l', 'd'}));
    HttpAnswer dropped = testing_support::Binary(Bytes(100000));
    dropped.end = HttpAnswer::End::Drop;
    dropped.sentBytes = 50000;
    server_.Set("/dropped.swf", dropped);
    WaitWindow window;
    EXPECT_EQ(window.Download(server_.Url("/dropped.swf"), Destination()),
              kDownloadConnectionDropped);
    EXPECT_EQ(testing_support::ReadText(Destination()), "old");
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"movie.swf"});
}

TEST_F(Downloads, ASelfSignedCertificateIsRefused) {
    // The TLS server's certificate is self-signed, so verification must fail with the certificate
    // result.
    HttpServer secure(/*tls=*/true);
    ASSERT_TRUE(secure.Ready()) << "no test certificate could be made";
    secure.Set("/movie.swf", testing_support::Binary("FWS"));
    WaitWindow window;
    EXPECT_EQ(window.Download(secure.Url("/movie.swf"), Destination()), kDownloadCertificate);
    EXPECT_NE(window.ErrorText().find("certificate"), std::string::npos) << window.ErrorText();
    EXPECT_TRUE(FolderContents().empty());
}

TEST_F(Downloads, WithoutAWindowNothingStartsAndAMissingFolderFails) {
    // With no window to report to, DownloadFile returns null and nothing is started.
    EXPECT_EQ(DownloadFile(nullptr, u"http://127.0.0.1/x.swf", u"/tmp/x.swf"), nullptr);
    server_.Set("/movie.swf", testing_support::Binary("FWS"));
    WaitWindow window;
    // The destination's folder does not exist, so the download fails on the file and the temp
    // folder stays empty.
    EXPECT_EQ(window.Download(server_.Url("/movie.swf"), dir_.File("no/such/folder/m.swf")),
              kDownloadFileError);
    EXPECT_TRUE(FolderContents().empty());
}

TEST_F(Downloads, APageIsFetchedWithItsFramesAndReadAgainstTheAddressItCameFrom) {
    // Frames and embeds must be resolved against /site/page.html, where the redirect led, not
    // against /start.
    server_.Set("/start", testing_support::Redirect("/site/page.html"));
    server_.Set("/site/page.html",
                testing_support::HtmlPage("<html><body><iframe src=\"frame.html\"></iframe>"
                                          "<iframe src=\"javascript:void(0)\"></iframe>"
                                          "<embed src=\"top.swf\" width=\"10\" height=\"10\">"
                                          "</body></html>"));
    server_.Set("/site/frame.html",
                testing_support::HtmlPage("<embed src=\"inner.swf\" width=\"20\" height=\"20\">"));
    PageDocument page;
    const TransferOutcome outcome = FetchPage(server_.Url("/start"), 1, &page);
    ASSERT_EQ(outcome.result, kDownloadOk) << outcome.text;
    EXPECT_EQ(page.url, server_.Url("/site/page.html"));
    ASSERT_EQ(page.frames.size(), 2u);
    EXPECT_EQ(page.frames[0].url, server_.Url("/site/frame.html"));
    // A javascript: frame is not fetched: it is recorded as about:blank with no HTML.
    EXPECT_EQ(page.frames[1].url, "about:blank");
    EXPECT_EQ(page.frames[1].html, "");

    // The export hands the same snapshot to the scan.
    int32_t result = -1;
    char error[256] = {};
    const char* snapshot =
        FetchWebPage(server_.Url("/start").c_str(), 1, &result, error, sizeof error);
    ASSERT_NE(snapshot, nullptr) << error;
    EXPECT_EQ(result, kDownloadOk);
    // The scan reports the frame's embed before the page's own, each resolved against the address
    // its HTML came from.
    ASSERT_EQ(ScanWebPage(snapshot), 0);
    ASSERT_EQ(GetFoundCount(), 2);
    EXPECT_EQ(ToUtf8(View(GetFoundUrl(0))), server_.Url("/site/inner.swf"));
    EXPECT_EQ(ToUtf8(View(GetFoundUrl(1))), server_.Url("/site/top.swf"));

    // An unset path answers 404: no snapshot is returned, and the result and error text say why.
    EXPECT_EQ(FetchWebPage(server_.Url("/none.html").c_str(), 0, &result, error, sizeof error),
              nullptr);
    EXPECT_EQ(result, kDownloadHttpError);
    EXPECT_NE(std::string(error).find("404"), std::string::npos) << error;
}

}  // namespace
}  // namespace mervane
