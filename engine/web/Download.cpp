/*
 * Runs each movie download on a detached thread of its own: DownloadFile builds a CDownloadToFile,
 * counts it in the shared registry and starts RunDownload, which runs it and then counts it out.
 * The transfer writes into a temporary file beside the destination through WriteBody. SendProgress
 * asks the window about each progress step and cancels when the reply is not 1 or when the exit
 * has begun. Every end, whether success, failure or refusal, stores a report under the window
 * before WM_DOWNLOAD_END is posted, so GetDownloadError can read it when the message arrives. The
 * registry's mutex guards the running count and the reports, while the stopping flag is read
 * without it.
 */
#include "engine/web/Download.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "engine/platform/UniqueFd.h"
#include "engine/web/Transfer.h"
#include "engine/web/WebAddress.h"

namespace mervane {
namespace {

// The longest address downloaded (UTF-16 units); a longer one is refused, never cut short.
constexpr size_t kDownloadUrlUnits = 4095;
// Progress is sent at least every this many bytes or this often, and always at the end.
constexpr int64_t kProgressBytes = 64 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// How long the process's exit waits for cancelled downloads to end.
constexpr auto kExitWait = std::chrono::seconds(2);

// Shared by the download threads and the exit: never freed, so a thread still ending after the
// exit gave up waiting touches live memory.
struct DownloadRegistry {
    // Guards running and reports; stopping is atomic, so the progress callback reads it without
    // taking the lock.
    std::mutex mutex;
    std::condition_variable idle;
    // A download is counted from before its thread starts until after its object is freed; the
    // exit waits for this to reach zero.
    int running = 0;
    std::atomic<bool> stopping{false};
    // Only the last report of each window is kept, so a later download to the same window replaces
    // it.
    std::map<HWND, DownloadReport> reports;
};

DownloadRegistry& Registry() {
    static DownloadRegistry* registry = new DownloadRegistry;
    return *registry;
}

// Made right after the transfer library started, so that it is destroyed before that library's
// exit clean-up: cancels the running downloads and waits a moment for them.
struct ExitGuard {
    ~ExitGuard() {
        DownloadRegistry& registry = Registry();
        // Set before waiting, so each transfer's next progress callback cancels it and its thread
        // can end and count itself out.
        registry.stopping.store(true);
        std::unique_lock lock(registry.mutex);
        // Returns after kExitWait even when downloads remain.
        registry.idle.wait_for(lock, kExitWait, [&] { return registry.running == 0; });
    }
};

bool StartDownloads() {
    if (!StartTransfers()) return false;
    // Constructed only on the first call that finds the library started; later calls find it
    // already made.
    static ExitGuard guard;
    return true;
}

bool IsSuccessStatus(long status) {
    return status >= 200 && status < 300;
}

// Replaces any earlier report for the window, under the lock.
void Report(HWND window, DownloadResult result, const std::string& text) {
    DownloadRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.reports[window] = {result, text};
}

// State of one download, shared by WriteBody and SendProgress through the pointer given to curl;
// both run on the download thread.
struct Transfer {
    CURL* curl = nullptr;
    HWND window = nullptr;
    int fd = -1;
    int64_t written = 0;
    int64_t maxBytes = 0;
    bool tooBig = false;
    bool cancelled = false;
    int writeError = 0;  // errno of a failed write
    // -1 until the first report, so the first step after the size is known is always sent.
    int64_t lastSent = -1;
    std::chrono::steady_clock::time_point lastSentAt;
};

long ResponseStatus(CURL* curl) {
    long status = 0;
    // Stays 0 when no response has arrived yet or the query fails.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

size_t WriteBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    // Bodies of non-2xx answers, such as a redirect's, are consumed without being written or
    // counted, so only the final answer fills the file.
    if (!IsSuccessStatus(ResponseStatus(transfer->curl))) return bytes;  // not the movie
    // The chunk is refused before any of it is written, and returning 0 makes curl stop. Example:
    // with 536870912 bytes allowed and 536870000 written, a 16384-byte chunk would reach
    // 536886384, so it is refused and tooBig is set.
    if (transfer->written + static_cast<int64_t>(bytes) > transfer->maxBytes) {
        transfer->tooBig = true;
        return 0;
    }
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(transfer->fd, data + done, bytes - done);
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk.
            transfer->writeError = n < 0 ? errno : ENOSPC;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    // The whole chunk is counted only after every byte has reached the file.
    transfer->written += static_cast<int64_t>(bytes);
    return bytes;
}

int SendProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(context);
    // Checked first, so at exit even a download whose size is still unknown stops at its next
    // callback.
    if (Registry().stopping.load()) {
        transfer->cancelled = true;
        return 1;
    }
    // Only the movie's own answer is reported, and only once its size is known.
    if (total <= 0 || !IsSuccessStatus(ResponseStatus(transfer->curl))) return 0;
    // curl calls this often without new data; an unchanged count sends nothing.
    if (now == transfer->lastSent) return 0;
    const auto clock = std::chrono::steady_clock::now();
    // A step is skipped only when all of these hold: something was sent before, this is not the
    // last byte, fewer than 64 KiB arrived since and less than 100 ms passed. Example: after
    // sending at 0 bytes, 40000 bytes 50 ms later is skipped, but 70000 bytes is sent.
    if (transfer->lastSent >= 0 && now != total && now - transfer->lastSent < kProgressBytes &&
        clock - transfer->lastSentAt < kProgressInterval) {
        return 0;
    }
    transfer->lastSent = now;
    transfer->lastSentAt = clock;
    // SendMessage blocks this thread until the window's procedure answers.
    const LRESULT reply = SendMessage(transfer->window, WM_DOWNLOAD_PROGRESS,
                                      static_cast<WPARAM>(now), static_cast<LPARAM>(total));
    // Any reply but 1 cancels; a nonzero return makes curl end with CURLE_ABORTED_BY_CALLBACK.
    if (reply != 1) {
        transfer->cancelled = true;
        return 1;
    }
    return 0;
}

class CDownloadToFile {
public:
    CDownloadToFile(HWND window, std::u16string url, std::string path)
        : m_hWnd(window), m_Url(std::move(url)), m_Path(std::move(path)) {}

    void Run() {
        const TransferOutcome outcome = Download();
        if (outcome.result == kDownloadOk) {
            LogMessage(kLogInfo, "Downloaded %s to %s\n", ToUtf8(m_Url).c_str(), m_Path.c_str());
        } else {
            LogMessage(kLogError, "Faild to download %s: %s\n", ToUtf8(m_Url).c_str(),
                       outcome.text.c_str());
        }
        // The report is stored before the end is posted, so the window can read it with
        // GetDownloadError when WM_DOWNLOAD_END arrives.
        Report(m_hWnd, outcome.result, outcome.text);
        PostMessage(m_hWnd, WM_DOWNLOAD_END, static_cast<WPARAM>(outcome.result), 0);
    }

private:
    TransferOutcome Download() {
        // Counted in UTF-16 units, before the conversion to UTF-8 that can make the address longer
        // in bytes.
        if (m_Url.size() > kDownloadUrlUnits) {
            return {kDownloadRefusedAddress, "the address is longer than 4095 characters"};
        }
        // Refuses anything but http and https, and gives the address its canonical form before
        // curl sees it.
        const std::optional<std::string> url = CanonicalWebAddress(ToUtf8(m_Url));
        if (!url) return {kDownloadRefusedAddress, "only http and https addresses are downloaded"};
        if (m_Path.empty()) return {kDownloadFileError, "no destination file was given"};

        // The movie arrives in a file of its own beside the destination and takes its name only
        // when complete.
        std::string partial = m_Path + ".partXXXXXX";
        // mkostemp replaces the six Xs in place with a unique suffix and creates the file
        // exclusively; O_CLOEXEC keeps the descriptor out of child processes.
        UniqueFd fd(::mkostemp(partial.data(), O_CLOEXEC));
        if (!fd) {
            return {kDownloadFileError,
                    "the file " + m_Path + " could not be made: " + std::strerror(errno)};
        }
        // Read once, so a change to the limits during the transfer does not affect it.
        const TransferLimits limits = GetTransferLimits();
        Transfer transfer;
        transfer.window = m_hWnd;
        transfer.fd = fd.get();
        transfer.maxBytes = limits.maxMovieBytes;
        // Outlives the handle until curl_easy_cleanup, as SetTransferOptions requires.
        char errorText[CURL_ERROR_SIZE] = {};
        CURL* curl = curl_easy_init();
        CURLcode code = CURLE_FAILED_INIT;
        long status = 0;
        if (curl) {
            transfer.curl = curl;
            // The same size limit goes to curl, which refuses an announced size above it, and to
            // WriteBody, which counts what actually arrives.
            bool ok = SetTransferOptions(curl, *url, limits, limits.maxMovieBytes, errorText);
            ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
            ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
            // curl calls no progress callback unless NOPROGRESS is cleared.
            ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
            ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &SendProgress) == CURLE_OK;
            ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
            // If any option failed, the transfer is not attempted and reads as CURLE_FAILED_INIT.
            code = ok ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
            // Read before cleanup frees the handle.
            status = ResponseStatus(curl);
            curl_easy_cleanup(curl);
        }
        TransferOutcome outcome;
        // A failed write makes curl report a generic write error, so the saved errno is told
        // instead; a refused chunk sets only tooBig and goes to DescribeTransfer.
        if (transfer.writeError != 0 && !transfer.tooBig) {
            outcome = {kDownloadFileError, "the file could not be written: " +
                                               std::string(std::strerror(transfer.writeError))};
        } else {
            outcome = DescribeTransfer(code, status, errorText, limits, limits.maxMovieBytes,
                                       transfer.tooBig, transfer.cancelled);
        }
        // Closed before the rename, so errors that appear only at close are caught; a failed close
        // matters only when the transfer itself succeeded.
        const bool closed = fd.Close();
        if (outcome.result == kDownloadOk && !closed) {
            outcome = {kDownloadFileError,
                       "the file could not be written: " + std::string(std::strerror(errno))};
        }
        // rename replaces the destination in one step, so the destination never holds a partial
        // movie.
        if (outcome.result == kDownloadOk && ::rename(partial.c_str(), m_Path.c_str()) != 0) {
            outcome = {kDownloadFileError,
                       "the file " + m_Path + " could not be written: " + std::strerror(errno)};
        }
        // Any failure, a failed rename included, removes the partial file.
        if (outcome.result != kDownloadOk) ::unlink(partial.c_str());
        return outcome;
    }

    HWND m_hWnd;
    std::u16string m_Url;
    std::string m_Path;
};

// Frees the download before counting it out, so the exit's wait also covers the object's
// destruction.
void RunDownload(std::unique_ptr<CDownloadToFile> download) {
    download->Run();
    download.reset();
    DownloadRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    --registry.running;
    registry.idle.notify_all();
}

// Used when no thread runs: the window still gets a report and WM_DOWNLOAD_END, as it would for a
// failed download.
void Refuse(HWND window, DownloadResult result, const std::string& text) {
    LogMessage(kLogError, "Faild to start a download: %s\n", text.c_str());
    Report(window, result, text);
    PostMessage(window, WM_DOWNLOAD_END, static_cast<WPARAM>(result), 0);
}

}  // namespace

// Copies under the lock, so the caller's text is unaffected when a later download replaces the
// report.
bool LastDownloadReport(HWND window, DownloadReport* report) {
    DownloadRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.reports.find(window);
    if (it == registry.reports.end()) return false;
    *report = it->second;
    return true;
}

extern "C" void* DownloadFile(HWND window, const char16_t* url, const char16_t* path) {
    // Without a window there is nowhere to report, so nothing is logged or posted.
    if (!window) return nullptr;
    if (!StartDownloads()) {
        Refuse(window, kDownloadFailed, "the transfer library did not start");
        return nullptr;
    }
    // A null url or path becomes empty and is refused on the download thread, as
    // kDownloadRefusedAddress or kDownloadFileError.
    auto download =
        std::make_unique<CDownloadToFile>(window, url ? std::u16string(url) : std::u16string(),
                                          path ? ToUtf8(View(path)) : std::string());
    // The thread frees this object when the download ends, so the token only tells downloads apart
    // and must not be dereferenced.
    void* token = download.get();
    DownloadRegistry& registry = Registry();
    {
        std::lock_guard lock(registry.mutex);
        // Counted before the thread exists, so an exit that starts now still waits for it.
        ++registry.running;
    }
    try {
        // A failure to create the thread throws std::system_error; the count is then undone and
        // the window told.
        std::thread(RunDownload, std::move(download)).detach();
    } catch (const std::system_error& error) {
        {
            std::lock_guard lock(registry.mutex);
            --registry.running;
        }
        Refuse(window, kDownloadFailed, std::string("no download thread: ") + error.what());
        return nullptr;
    }
    return token;
}

extern "C" int32_t GetDownloadError(HWND window, char* buffer, int32_t capacity) {
    DownloadReport report;
    const bool known = LastDownloadReport(window, &report);
    if (buffer && capacity > 0) {
        // With no report for the window, the buffer gets an empty string and -1 is returned;
        // otherwise the text is cut to at most capacity-1 bytes.
        size_t length = std::min(report.text.size(), static_cast<size_t>(capacity - 1));
        // Never cut a character in two.
        while (length > 0 && length < report.text.size() &&
               (static_cast<unsigned char>(report.text[length]) & 0xC0) == 0x80) {
            // Steps back over UTF-8 continuation bytes. Example: "abcé" is 61 62 63 C3 A9; with
            // capacity 5 the cut falls at byte 4 (A9), so it steps back to 3 and "abc" is copied.
            --length;
        }
        std::memcpy(buffer, report.text.data(), length);
        buffer[length] = '\0';
    }
    return known ? report.result : -1;
}

}  // namespace mervane
