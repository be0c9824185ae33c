// reelwright-cli scan, and the download of a movie given by its web address: through the
// engine's page fetch, scan and background download, as the application's download window uses
// them.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/Engine.h"
#include "engine/core/WideString.h"
#include "mervane/Exports.h"
#include "mervane/HostWindow.h"
#include "mervane/Messages.h"

namespace cli {
namespace {

// The window a download reports to: progress on standard error, the end remembered.
class DownloadWindow {
public:
    // Reports only to this object through the context pointer, which is why copying is deleted.
    // Whether standard error is a terminal is fixed here, at construction.
    explicit DownloadWindow(bool showProgress)
        : showProgress_(showProgress), terminal_(::isatty(::fileno(g_Err))) {
        MervaneHostWindow description{};
        description.size = sizeof(description);
        description.context = this;
        description.handleMessage = [](void* context, HWND, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) -> intptr_t {
            return static_cast<DownloadWindow*>(context)->Handle(message, wParam, lParam);
        };
        window_ = CLI_BIND(CreateHostWindow)(&description);
    }
    ~DownloadWindow() { CLI_BIND(DestroyHostWindow)(window_); }
    DownloadWindow(const DownloadWindow&) = delete;
    DownloadWindow& operator=(const DownloadWindow&) = delete;

    HWND handle() const { return window_; }
    bool ended() const { return ended_; }
    int32_t result() const { return result_; }
    void FinishProgress() {
        if (shown_ >= 0 && terminal_) std::fputc('\n', g_Err);
    }

private:
    // Progress is received * 100 / total: 300 of 1200 shows 25. A total of 0 or less shows
    // nothing. result_ stays -1 until the end message arrives.
    intptr_t Handle(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        if (message == mervane::WM_DOWNLOAD_PROGRESS) {
            if (showProgress_ && lParam > 0)
                Show(static_cast<int>(wParam * 100 / uintptr_t(lParam)));
            return 1;
        }
        if (message == mervane::WM_DOWNLOAD_END) {
            ended_ = true;
            result_ = static_cast<int32_t>(wParam);
        }
        return 0;
    }
    // On a terminal, one line is rewritten with a carriage return each time the percent changes.
    // Otherwise a new line is printed only on entering a new step of ten, rounded down: 37 prints
    // 30%, 39 nothing, 41 prints 40%. shown_ of -1 means nothing was printed, so FinishProgress
    // adds no newline.
    void Show(int percent) {
        if (terminal_) {
            if (percent == shown_) return;
            std::fprintf(g_Err, "\rDownloading %3d%%", percent);
        } else {
            if (shown_ >= 0 && percent / 10 == shown_ / 10) return;
            std::fprintf(g_Err, "Downloading %d%%\n", percent / 10 * 10);
        }
        shown_ = percent;
    }

    HWND window_ = nullptr;
    bool showProgress_;
    bool terminal_;
    int shown_ = -1;
    bool ended_ = false;
    int32_t result_ = -1;
};

// A file name for a movie downloaded from url: the last part of its path when that is a plain
// name, else "movie.swf".
std::string MovieFileName(const std::string& url) {
    std::string path = url;
    // The fragment is cut first, then the query. When a mark is absent, find gives npos and substr
    // keeps the whole text.
    for (char stop : {'#', '?'}) path = path.substr(0, path.find(stop));
    std::string name = path.substr(path.find_last_of('/') + 1);
    // A leading dot, over 100 characters, or any character besides letters, digits, '.', '_' and
    // '-' sends the name back to "movie".
    bool plain = !name.empty() && name.size() <= 100 && name[0] != '.';
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') {
            plain = false;
        }
    }
    if (!plain) name = "movie";
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".swf") != 0) name += ".swf";
    return name;
}

// Accepts only a whole decimal number from 1 to INT32_MAX; "0", "" and "3x" fail and leave out
// untouched.
bool ParsePositive(const char* text, int32_t* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 1 || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool IsWebAddress(std::string_view text) {
    // The length is checked first so strncasecmp never reads past the end of the view, which need
    // not be zero-terminated.
    auto startsWith = [text](std::string_view prefix) {
        return text.size() >= prefix.size() &&
               strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

bool DownloadMovie(const std::string& url, const std::string& file, bool showProgress) {
    DownloadWindow window(showProgress);
    const std::u16string wideUrl = mervane::FromUtf8(url);
    const std::u16string widePath = mervane::FromUtf8(file);
    CLI_BIND(DownloadFile)(window.handle(), wideUrl.c_str(), widePath.c_str());
    auto pump = CLI_BIND(PumpMessages);
    while (!window.ended()) pump(100);
    window.FinishProgress();
    if (window.result() == mervane::kDownloadOk) return true;
    char reason[1024] = {};
    // The reason is read from the window, so this must happen before the window object is
    // destroyed at return. The zeroed buffer leaves the reason empty if the engine writes nothing.
    CLI_BIND(GetDownloadError)(window.handle(), reason, sizeof reason);
    std::fprintf(g_Err, "Failed to download file.\nreelwright-cli: %s: %s\n", url.c_str(), reason);
    return false;
}

DownloadedMovie::DownloadedMovie(const std::string& url) {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path. Trailing slashes are trimmed, but a lone "/"
    // stays.
    std::string pattern = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
    pattern += "/reelwright-cli-XXXXXX";
    // mkdtemp replaces the X's in place in pattern's buffer. On failure folder_ stays empty, so
    // the destructor removes nothing and path() is empty.
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(g_Err, "reelwright-cli: no private folder for the download in %s\n",
                     pattern.c_str());
        return;
    }
    folder_ = pattern;
    const std::string file = folder_ + "/" + MovieFileName(url);
    // path_ is set only on success. After a failed download the folder, with any partial file, is
    // still removed by the destructor.
    if (DownloadMovie(url, file, true)) path_ = file;
}

DownloadedMovie::~DownloadedMovie() {
    if (folder_.empty()) return;
    std::error_code error;
    // The error-code overload keeps a failing removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, error);
}

bool ParseScan(int argc, char** argv, ScanOptions* options) {
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--download" && hasValue) {
            if (!ParsePositive(argv[++i], &options->download)) return false;
        } else if (arg == "--out" && hasValue) {
            options->out = argv[++i];
        } else if (arg == "--no-frames") {
            options->frames = false;
        } else if (options->url.empty() && !arg.empty() && arg[0] != '-') {
            options->url = arg;
        } else {
            return false;
        }
    }
    // --download and --out go together: giving only one of them fails.
    if ((options->download > 0) != !options->out.empty()) return false;
    return !options->url.empty();
}

int RunScan(const ScanOptions& options) {
    StartEngine();
    if (!IsWebAddress(options.url)) {
        std::fprintf(g_Err, "reelwright-cli: %s is not an http or https address\n",
                     options.url.c_str());
        return 1;
    }
    int32_t result = 0;
    char reason[1024] = {};
    // With frames set, the documents of the page's frames are fetched too, one level deep. A null
    // snapshot means the fetch failed and reason holds the cause.
    const char* snapshot = CLI_BIND(FetchWebPage)(options.url.c_str(), options.frames ? 1 : 0,
                                                  &result, reason, sizeof reason);
    if (!snapshot) {
        std::fprintf(g_Err, "Navigate Error.\nreelwright-cli: %s: %s\n", options.url.c_str(),
                     reason);
        return 1;
    }
    const int32_t scanned = CLI_BIND(ScanWebPage)(snapshot);
    // A scan result of 1 means no movie was found; any other nonzero value means the page could
    // not be read.
    if (scanned == 1) {
        std::fprintf(g_Err, "No found flash on the web.\n");
        return 1;
    }
    if (scanned != 0) {
        std::fprintf(g_Err, "reelwright-cli: the page could not be read (see the log)\n");
        return 1;
    }
    const int32_t count = CLI_BIND(GetFoundCount)();
    auto getUrl = CLI_BIND(GetFoundUrl);
    if (options.download == 0) {
        auto getSize = CLI_BIND(GetFoundSize);
        for (int32_t i = 0; i < count; ++i) {
            int32_t width = 0, height = 0;
            getSize(i, &width, &height);
            std::fprintf(g_Out, "%d\t%s\t%dx%d\n", i + 1,
                         mervane::ToUtf8(mervane::View(getUrl(i))).c_str(), width, height);
        }
        return 0;
    }
    if (options.download > count) {
        std::fprintf(g_Err, "reelwright-cli: the page has %d movie%s (1 to %d)\n", count,
                     count == 1 ? "" : "s", count);
        return 1;
    }
    // The user's entry is 1-based; the engine's list is 0-based.
    const std::string url = mervane::ToUtf8(mervane::View(getUrl(options.download - 1)));
    std::error_code error;
    // The output path is made absolute and normalized so it does not depend on the working
    // directory. The printed path is where the file went: "a/../m.swf" run in /work becomes
    // "/work/m.swf".
    const std::string out = std::filesystem::absolute(options.out, error).lexically_normal();
    if (error) {
        std::fprintf(g_Err, "reelwright-cli: %s: %s\n", options.out.c_str(),
                     error.message().c_str());
        return 1;
    }
    if (!DownloadMovie(url, out, true)) return 1;
    std::fprintf(g_Out, "%s\n", out.c_str());
    return 0;
}

}  // namespace cli
