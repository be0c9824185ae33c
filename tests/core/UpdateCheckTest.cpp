// The update check against a small HTTP server on 127.0.0.1: what reaches the server, what is
// posted to the caller's window, the stored time of the last attempt and the log.
#include "engine/core/UpdateCheck.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Records.h"
#include "engine/platform/HostWindows.h"
#include "mervane/Messages.h"
#include "mervane/Version.h"
#include "tests/core/LoggedRun.h"
#include "tests/support/TempDir.h"

namespace mervane {
namespace {

using testing_support::IsolatedHome;

std::string Answer(const std::string& status, const std::string& headers,
                   const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}
std::string Ok(const std::string& body) { return Answer("200 OK", "", body); }
std::string Redirect(const std::string& location) {
    return Answer("302 Found", "Location: " + location + "\r\n", "");
}

// Serves one connection at a time: reads the request head, sends the answer stored for its path
// (404 for any other) and closes. A gated server accepts nothing until Open().
class TestServer {
public:
    explicit TestServer(bool gated = false) : open_(!gated) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listen_, 8) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(wake_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no test server";
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~TestServer() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
        if (wake_[1] >= 0 && ::write(wake_[1], "x", 1) < 0) ADD_FAILURE() << "server not woken";
        if (thread_.joinable()) thread_.join();
        for (int fd : {listen_, wake_[0], wake_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }

    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    void SetAnswer(const std::string& path, const std::string& answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = answer;
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }
    // The head of every request served so far.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        {
            std::unique_lock lock(mutex_);
            gate_.wait(lock, [this] { return open_; });
        }
        for (;;) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
            int connection = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            timeval limit{5, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            std::string head;
            char buffer[1024];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            std::string answer = Answer("404 Not Found", "", "");
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(head);
                size_t start = head.find(' ') + 1;
                std::string path = head.substr(start, head.find(' ', start) - start);
                if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
            }
            (void)::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// A host window of this thread that records every message it is given.
class RecordingWindow {
public:
    RecordingWindow() {
        MervaneHostWindow description{};
        description.size = sizeof(description);
        description.context = this;
        description.handleMessage = [](void* context, HWND, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) -> intptr_t {
            static_cast<RecordingWindow*>(context)->posted_.push_back({message, wParam, lParam});
            return 0;
        };
        window_ = CreateHostWindow(&description);
    }
    ~RecordingWindow() { DestroyHostWindow(window_); }
    HWND Handle() const { return window_; }
    // What was posted by the check, once it has ended.
    const std::vector<Posted>& AfterCheck() {
        WaitForUpdateCheck();
        PumpMessages(0);
        return posted_;
    }

private:
    HWND window_ = nullptr;
    std::vector<Posted> posted_;
};

// An isolated home, the update address and cleared settings for one check.
class CheckScene {
public:
    explicit CheckScene(const std::string& url) {
        ::setenv("REELWRIGHT_UPDATE_URL", url.c_str(), 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
        g_Settings = Settings{};
    }
    ~CheckScene() {
        StopUpdateCheck();
        ::unsetenv("REELWRIGHT_UPDATE_URL");
        g_Settings = Settings{};
    }
    std::string TimeFile() const { return SettingsFolder() + "/LastUpdateCheck"; }
    void StoreTime(const std::string& text) const {
        std::filesystem::create_directories(SettingsFolder());
        ASSERT_TRUE(testing_support::WriteBytes(TimeFile(), {text.begin(), text.end()}));
    }
    std::string StoredTime() const {
        return std::filesystem::exists(TimeFile()) ? testing_support::ReadText(TimeFile())
                                                   : "(none)";
    }

private:
    IsolatedHome home_;
};

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

TEST(UpdateCheck, VersionTextIsFourNumbersUpTo65535) {
    struct {
        const char* text;
        std::optional<std::array<uint16_t, 4>> version;
    } cases[] = {
        {"1.2.3.4", std::array<uint16_t, 4>{1, 2, 3, 4}},
        {"65535.0.00007.65535\r\n", std::array<uint16_t, 4>{65535, 0, 7, 65535}},
        {"1.2.3.65536", std::nullopt},
        {"1.2.x.4", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1.2.3.000004", std::nullopt},
        {"1.2.3.4 beta", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<UpdateVersion> version = ParseUpdateVersion(c.text);
        ASSERT_EQ(version.has_value(), c.version.has_value()) << c.text;
        if (!version) continue;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(version->part[i], (*c.version)[i]) << c.text;
    }
}

TEST(UpdateCheck, WhatReachesTheServerAndWhatIsPosted) {
    constexpr int64_t kNoFile = INT64_MIN;
    constexpr int64_t kHour = 3600, kDay = 86400;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> answers;  // "{ftp}" = ftp to the server
        const char* address = "/version";  // a path of the server, or a whole address
        bool noUpdateCheck = false;
        int64_t storedAgo = kNoFile;  // seconds before now
        const char* storedText = nullptr;
        int result = 0;
        size_t requests = 1;
        std::optional<std::pair<uintptr_t, intptr_t>> posted = std::nullopt;
    };
    const std::pair<uintptr_t, intptr_t> v1234{0x00010002, 0x00030004};
    const Case cases[] = {
        {"answer", {{"/version", Ok("1.2.3.4")}}, "/version", false, kNoFile, nullptr, 0, 1, v1234},
        {"largest numbers with a line end", {{"/version", Ok("65535.0.7.65535\n")}}, "/version",
         false, kNoFile, nullptr, 0, 1, std::pair<uintptr_t, intptr_t>{0xFFFF0000u, 0x0007FFFF}},
        {"status 404", {{"/version", Answer("404 Not Found", "", "1.2.3.4")}}},
        {"status 500 without a body", {{"/version", Answer("500 Oops", "", "")}}},
        {"not a version", {{"/version", Ok("1.2.x.4")}}},
        {"answer over 256 bytes", {{"/version", Ok("1.2.3.4" + std::string(300, ' '))}}},
        {"one redirect", {{"/version", Redirect("/moved")}, {"/moved", Ok("1.2.3.4")}},
         "/version", false, kNoFile, nullptr, 0, 2, v1234},
        {"four redirects",
         {{"/version", Redirect("/a")}, {"/a", Redirect("/b")}, {"/b", Redirect("/c")},
          {"/c", Redirect("/d")}, {"/d", Ok("1.2.3.4")}},
         "/version", false, kNoFile, nullptr, 0, 4},
        {"redirect to ftp", {{"/version", Redirect("{ftp}")}}},
        {"redirect to a file", {{"/version", Redirect("file:///etc/passwd")}}},
        {"turned off", {{"/version", Ok("1.2.3.4")}}, "/version", true, kNoFile, nullptr, 1, 0},
        {"an hour after the last", {{"/version", Ok("1.2.3.4")}}, "/version", false, kHour,
         nullptr, 1, 0},
        {"four days after the last", {{"/version", Ok("1.2.3.4")}}, "/version", false, 4 * kDay,
         nullptr, 0, 1, v1234},
        {"last one in the future", {{"/version", Ok("1.2.3.4")}}, "/version", false, -kDay,
         nullptr, 0, 1, v1234},
        {"unreadable last time", {{"/version", Ok("1.2.3.4")}}, "/version", false, kNoFile,
         "yesterday", 0, 1, v1234},
        {"ftp address", {{"/version", Ok("1.2.3.4")}}, "ftp", false, kNoFile, nullptr, -1, 0},
        {"file address", {}, "file:///etc/passwd", false, kNoFile, nullptr, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        std::string address = c.address[0] == '/'            ? server.Url(c.address)
                               : std::string(c.address) == "ftp" ? server.Url("/version", "ftp")
                                                                 : c.address;
        for (const auto& [path, answer] : c.answers) {
            server.SetAnswer(path, answer == Redirect("{ftp}")
                                       ? Redirect(server.Url("/version", "ftp"))
                                       : answer);
        }
        CheckScene scene(address);
        g_Settings.m_bNoUpdateCheck = c.noUpdateCheck ? 1 : 0;
        if (c.storedText) scene.StoreTime(c.storedText);
        if (c.storedAgo != kNoFile) scene.StoreTime(std::to_string(Now() - c.storedAgo));
        const std::string storedBefore = scene.StoredTime();
        RecordingWindow window;

        const int64_t before = Now();
        EXPECT_EQ(UpdateCheck(window.Handle()), c.result);
        const int64_t after = Now();
        const std::vector<Posted>& posted = window.AfterCheck();

        EXPECT_EQ(server.Requests().size(), c.requests);
        if (c.posted) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].message, WM_UPDATE_AVAILABLE);
            EXPECT_EQ(posted[0].wParam, c.posted->first);
            EXPECT_EQ(posted[0].lParam, c.posted->second);
        } else {
            EXPECT_TRUE(posted.empty());
        }
        if (c.result == 0) {
            // The attempt's time, whatever its outcome.
            const int64_t stored = std::stoll(scene.StoredTime());
            EXPECT_GE(stored, before);
            EXPECT_LE(stored, after);
        } else {
            EXPECT_EQ(scene.StoredTime(), storedBefore);
        }
    }
}

TEST(UpdateCheck, RequestNamesTheProduct) {
    TestServer server;
    server.SetAnswer("/version", Ok("1.2.3.4"));
    CheckScene scene(server.Url("/version"));
    RecordingWindow window;
    ASSERT_EQ(UpdateCheck(window.Handle()), 0);
    window.AfterCheck();
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string head = server.Requests()[0];
    EXPECT_EQ(head.rfind("GET /version HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Reelwright/" REELWRIGHT_VERSION_TEXT "\r\n"),
              std::string::npos)
        << head;
}

TEST(UpdateCheck, ReturnsBeforeTheServerAnswers) {
    // The server accepts nothing until UpdateCheck has returned; the check then still gets its
    // answer.
    TestServer server(/*gated=*/true);
    server.SetAnswer("/version", Ok("1.2.3.4"));
    CheckScene scene(server.Url("/version"));
    RecordingWindow window;
    EXPECT_EQ(UpdateCheck(window.Handle()), 0);
    EXPECT_TRUE(server.Requests().empty());
    // A second call while the first runs starts nothing.
    EXPECT_EQ(UpdateCheck(window.Handle()), 1);
    server.Open();
    const std::vector<Posted>& posted = window.AfterCheck();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 0x00010002u);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(UpdateCheck, ClosingAbandonsACheckThatGetsNoAnswer) {
    // Neither a message nor a log line follows once the application has closed.
    IsolatedHome home;
    std::string log = testing_support::RunLogged(home, [] {
        TestServer server(/*gated=*/true);
        server.SetAnswer("/version", Ok("1.2.3.4"));
        CheckScene scene(server.Url("/version"));
        RecordingWindow window;
        if (UpdateCheck(window.Handle()) != 0) LogRaw("not started\n");
        SaveState();  // what the application calls when it closes
        server.Open();
        if (!window.AfterCheck().empty()) LogRaw("posted\n");
    });
    EXPECT_EQ(log, "");
}

TEST(UpdateCheck, LogsOneLinePerCheck) {
    struct {
        std::string answer;
        const char* line;
    } cases[] = {
        {Ok("1.2.3.4\r\n"), "     Update check: 1.2.3.4\n"},
        {Answer("404 Not Found", "", "missing"), " *** Update check failed: HTTP status 404\n"},
        {Ok("1.2.x.4"), " *** Update check failed: the answer is not a version number\n"},
        {Ok(std::string(257, '1')), " *** Update check failed: answer longer than 256 bytes\n"},
    };
    for (const auto& c : cases) {
        IsolatedHome home;
        std::string log = testing_support::RunLogged(home, [&] {
            TestServer server;
            server.SetAnswer("/version", c.answer);
            CheckScene scene(server.Url("/version"));
            RecordingWindow window;
            UpdateCheck(window.Handle());
            WaitForUpdateCheck();
        });
        EXPECT_EQ(log, c.line);
    }
}

}  // namespace
}  // namespace mervane
