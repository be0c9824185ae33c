#include "engine/core/UpdateCheck.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Config.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/platform/Messages.h"
#include "engine/platform/UniqueFd.h"
#include "engine/web/Transfer.h"
#include "mervane/Messages.h"
#include "mervane/Version.h"

namespace mervane {
namespace {

constexpr long kConnectTimeoutSeconds = 5;
constexpr long kTotalTimeoutSeconds = 10;
constexpr long kRedirectLimit = 3;
constexpr const char* kUserAgent = "Reelwright/" REELWRIGHT_VERSION_TEXT;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decimal number of 1..digits digits at the start of text; the rest is left in text.
template <typename T>
std::optional<T> TakeNumber(std::string_view& text, size_t digits) {
    size_t length = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
    if (length == 0 || length > digits) return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc() || end != text.data() + length) return std::nullopt;
    text.remove_prefix(length);
    return value;
}

std::string_view TrimTrailingSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string LastCheckPath() { return SettingsFolder() + "/" + kLastUpdateCheckFile; }

// The stored time of the last attempt; none when the file is missing or holds anything but a
// decimal number.
std::optional<int64_t> ReadLastCheck() {
    UniqueFd fd(::open(LastCheckPath().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char buffer[32];
    ssize_t n = ::read(fd.get(), buffer, sizeof(buffer));
    if (n <= 0 || n == static_cast<ssize_t>(sizeof(buffer))) return std::nullopt;
    std::string_view text = TrimTrailingSpace(std::string_view(buffer, static_cast<size_t>(n)));
    std::optional<int64_t> value = TakeNumber<int64_t>(text, 18);
    if (!value || !text.empty()) return std::nullopt;
    return value;
}

// Written beside the old copy and renamed over it.
bool WriteLastCheck(int64_t now) {
    if (!MakeFolders(SettingsFolder())) return false;
    std::string path = LastCheckPath();
    std::string temporary = path + ".new";
    char text[32];
    int length = std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(now));
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    bool ok = fd && ::write(fd.get(), text, static_cast<size_t>(length)) == length;
    ok = fd.Close() && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

// The one check thread. Made once, right after the transfer library's set-up, so that its
// destructor (which stops and joins the thread) runs before that library's exit clean-up. A
// child forked from the process that owns the thread has no such thread and leaves it alone.
struct CheckThread {
    const pid_t owner = ::getpid();
    std::mutex mutex;
    std::unique_ptr<std::thread> thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};

    ~CheckThread() {
        if (::getpid() == owner) {
            Finish(true);
        } else {
            (void)thread.release();
        }
    }

    // Call with the mutex held.
    void Join() {
        if (thread && thread->joinable()) thread->join();
        thread.reset();
    }

    void Finish(bool abort) {
        std::lock_guard lock(mutex);
        if (!thread) return;
        if (abort) stop.store(true);
        Join();
        stop.store(false);
    }
};

std::once_flag g_SetUpOnce;
std::atomic<CheckThread*> g_CheckThread{nullptr};

CheckThread* SetUp() {
    std::call_once(g_SetUpOnce, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
        static CheckThread checkThread;
        g_CheckThread.store(&checkThread);
    });
    return g_CheckThread.load();
}

struct Transfer {
    CURL* curl = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::string body;
    bool oversize = false;
    long refusedStatus = 0;  // a status other than 200 seen while its body arrived
};

size_t CollectBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        transfer->refusedStatus = status;
        return 0;  // ends the transfer: a failed answer's body is not read
    }
    if (transfer->body.size() + bytes > kUpdateAnswerLimit) {
        transfer->oversize = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int WatchStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop->load() ? 1 : 0;
}

bool SetOptions(CURL* curl, Transfer& transfer, const std::string& url, char* errorText) {
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && KeepToWebProtocols(curl);
    ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kRedirectLimit) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchStop) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075700
    // Stopping does not wait for a name resolution in progress.
    ok = ok && curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
#endif
    return ok;
}

void LogFailure(const char* reason) { LogMessage(kLogError, "Update check failed: %s\n", reason); }

void RunCheck(std::string url, HWND window, const std::atomic<bool>& stop,
              std::atomic<bool>& running) {
    Transfer transfer;
    transfer.stop = &stop;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* curl = curl_easy_init();
    if (!curl) {
        LogFailure("no transfer handle");
        running.store(false);
        return;
    }
    transfer.curl = curl;
    CURLcode result = SetOptions(curl, transfer, url, errorText) ? curl_easy_perform(curl)
                                                                 : CURLE_FAILED_INIT;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (stop.load()) {
        running.store(false);
        return;
    }
    char reason[CURL_ERROR_SIZE + 64];
    std::optional<UpdateVersion> version;
    if (transfer.refusedStatus != 0 || (result == CURLE_OK && status != 200)) {
        std::snprintf(reason, sizeof(reason), "HTTP status %ld",
                      transfer.refusedStatus != 0 ? transfer.refusedStatus : status);
    } else if (transfer.oversize) {
        std::snprintf(reason, sizeof(reason), "answer longer than %zu bytes", kUpdateAnswerLimit);
    } else if (result != CURLE_OK) {
        std::snprintf(reason, sizeof(reason), "%s",
                      errorText[0] ? errorText : curl_easy_strerror(result));
    } else if (!(version = ParseUpdateVersion(transfer.body))) {
        std::snprintf(reason, sizeof(reason), "the answer is not a version number");
    }
    if (!version) {
        LogFailure(reason);
    } else {
        const uint16_t* part = version->part;
        LogMessage(kLogInfo, "Update check: %u.%u.%u.%u\n", part[0], part[1], part[2], part[3]);
        PostMessage(window, WM_UPDATE_AVAILABLE, (WPARAM{part[0]} << 16) | part[1],
                    static_cast<LPARAM>((uint32_t{part[2]} << 16) | part[3]));
    }
    running.store(false);
}

}  // namespace

std::optional<UpdateVersion> ParseUpdateVersion(std::string_view text) {
    text = TrimTrailingSpace(text);
    UpdateVersion version;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        std::optional<uint32_t> number = TakeNumber<uint32_t>(text, 5);
        if (!number || *number > 65535) return std::nullopt;
        version.part[i] = static_cast<uint16_t>(*number);
    }
    if (!text.empty()) return std::nullopt;
    return version;
}

std::string UpdateCheckUrl() {
    const char* value = std::getenv(kUpdateUrlVariable);
    return value && *value ? std::string(value) : std::string(kUpdateVersionUrl);
}

void StopUpdateCheck() {
    if (CheckThread* checkThread = g_CheckThread.load()) checkThread->Finish(true);
}

void WaitForUpdateCheck() {
    if (CheckThread* checkThread = g_CheckThread.load()) checkThread->Finish(false);
}

extern "C" int32_t UpdateCheck(HWND window) {
    if (!window) return -1;
    if (g_Settings.m_bNoUpdateCheck != 0) return 1;

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // A stored time in the future is no time at all.
    if (std::optional<int64_t> last = ReadLastCheck();
        last && *last <= now && now - *last < kUpdateCheckInterval) {
        return 1;
    }

    std::string url = UpdateCheckUrl();
    if (!StartsWithIgnoringCase(url, "http://") && !StartsWithIgnoringCase(url, "https://")) {
        LogFailure("the address is neither http nor https");
        return -1;
    }

    CheckThread* checkThread = SetUp();
    if (!checkThread) {
        LogFailure("the transfer library did not start");
        return -1;
    }
    std::lock_guard lock(checkThread->mutex);
    if (checkThread->running.load()) return 1;
    checkThread->Join();

    if (!WriteLastCheck(now)) {
        LogMessage(kLogWarning, "Update check: the time of this check could not be stored\n");
    }
    checkThread->running.store(true);
    try {
        checkThread->thread = std::make_unique<std::thread>(
            RunCheck, std::move(url), window, std::cref(checkThread->stop),
            std::ref(checkThread->running));
    } catch (const std::system_error& error) {
        checkThread->running.store(false);
        LogFailure(error.what());
        return -1;
    }
    return 0;
}

}  // namespace mervane
