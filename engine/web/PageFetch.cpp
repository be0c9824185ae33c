/*
 * Fetches a page and the documents of its frames without running scripts, and turns them into a
 * JSON snapshot. FetchText makes one bounded transfer into a string through CollectText. FetchPage
 * fetches the page and, on success, FetchFrames walks FrameAddresses recursively to the requested
 * depth. AppendDocument then writes each document as an object with url, html and a frames array,
 * in the same nesting. FetchWebPage is the export and keeps the last snapshot in g_Snapshot.
 */
#include "engine/web/PageFetch.h"

#include <algorithm>
#include <cstring>

#include "common/json/Json.h"
#include "engine/core/Log.h"
#include "engine/web/WebAddress.h"

namespace mervane {
namespace {

// State shared with CollectText: the string being filled and its byte limit.
struct TextTransfer {
    std::string* body = nullptr;
    int64_t maxBytes = 0;
    bool tooBig = false;
};

size_t CollectText(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<TextTransfer*>(context);
    const size_t bytes = size * count;
    // The whole chunk is refused before anything is appended; returning 0 stops curl, and tooBig
    // turns that into kDownloadTooBig.
    if (static_cast<int64_t>(transfer->body->size() + bytes) > transfer->maxBytes) {
        transfer->tooBig = true;
        return 0;
    }
    transfer->body->append(data, bytes);
    return bytes;
}

// Holds the text whose pointer FetchWebPage returns; it stays valid until the next successful call
// replaces it.
std::string g_Snapshot;

void AppendDocument(std::string& out, const PageDocument& document) {
    out += "{\"url\":";
    out += json::Quote(document.url);
    out += ",\"html\":";
    out += json::Quote(document.html);
    out += ",\"frames\":[";
    for (size_t i = 0; i < document.frames.size(); ++i) {
        if (i > 0) out += ',';
        AppendDocument(out, document.frames[i]);
    }
    out += "]}";
}

void FetchFrames(PageDocument& document, int levels, int64_t maxBytes) {
    if (levels <= 0) return;
    const std::vector<std::string> addresses = FrameAddresses(document);
    // Every frame address gets a document, so positions match FrameAddresses even for frames that
    // are not fetched.
    document.frames.resize(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        PageDocument& frame = document.frames[i];
        // An empty address stands as about:blank, with empty html.
        frame.url = addresses[i].empty() ? "about:blank" : addresses[i];
        // Only the first kFetchedFramesPerDocument frames are fetched; later ones keep their
        // address and empty html.
        if (addresses[i].empty() || i >= kFetchedFramesPerDocument) continue;
        const TransferOutcome outcome = FetchText(addresses[i], maxBytes, &frame.html, &frame.url);
        if (outcome.result != kDownloadOk) {
            LogMessage(kLogWarning, "Faild to fetch the frame %s: %s\n", addresses[i].c_str(),
                       outcome.text.c_str());
            // A failed frame keeps its place as an empty document, and its own frames are not
            // fetched.
            frame.html.clear();
            continue;
        }
        // Goes one level shallower below each frame. Example: with levels 1, the page's frames are
        // fetched but not theirs.
        FetchFrames(frame, levels - 1, maxBytes);
    }
}

}  // namespace

TransferOutcome FetchText(const std::string& address, int64_t maxBytes, std::string* body,
                          std::string* finalUrl) {
    // Cleared first, so every early return leaves an empty body.
    body->clear();
    const std::optional<std::string> url = CanonicalWebAddress(address);
    if (!url) return {kDownloadRefusedAddress, "only http and https addresses are fetched"};
    if (!StartTransfers()) return {kDownloadFailed, "the transfer library did not start"};
    const TransferLimits limits = GetTransferLimits();
    TextTransfer transfer;
    transfer.body = body;
    transfer.maxBytes = maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* curl = curl_easy_init();
    if (!curl) return {kDownloadFailed, "no transfer handle"};
    bool ok = SetTransferOptions(curl, *url, limits, maxBytes, errorText);
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectText) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    const CURLcode code = ok ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
    long status = 0;
    // Read before cleanup; it stays 0 when no answer arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    // The address after redirects, or the canonical request address when curl cannot give one.
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        *finalUrl = effective;
    } else {
        *finalUrl = *url;
    }
    curl_easy_cleanup(curl);
    TransferOutcome outcome =
        DescribeTransfer(code, status, errorText, limits, maxBytes, transfer.tooBig, false);
    // A partial body is never returned.
    if (outcome.result != kDownloadOk) body->clear();
    return outcome;
}

TransferOutcome FetchPage(const std::string& url, int frameLevels, PageDocument* page) {
    *page = PageDocument();
    const int64_t maxBytes = GetTransferLimits().maxPageBytes;
    TransferOutcome outcome = FetchText(url, maxBytes, &page->html, &page->url);
    // Frames are fetched only for a page that arrived.
    if (outcome.result == kDownloadOk) FetchFrames(*page, frameLevels, maxBytes);
    return outcome;
}

std::string SnapshotJson(const PageDocument& page) {
    std::string out;
    AppendDocument(out, page);
    return out;
}

extern "C" const char* FetchWebPage(const char* url, int32_t frameLevels, int32_t* result,
                                    char* error, int32_t capacity) {
    PageDocument page;
    // A null url is fetched as empty text, which is refused; the depth is clamped to 0 or 1.
    const TransferOutcome outcome = FetchPage(url ? url : "", std::clamp(frameLevels, 0, 1), &page);
    if (result) *result = outcome.result;
    if (error && capacity > 0) {
        // Cut the same way as in GetDownloadError, never inside a UTF-8 character.
        size_t length = std::min(outcome.text.size(), static_cast<size_t>(capacity - 1));
        while (length > 0 && length < outcome.text.size() &&
               (static_cast<unsigned char>(outcome.text[length]) & 0xC0) == 0x80) {
            --length;
        }
        std::memcpy(error, outcome.text.data(), length);
        error[length] = '\0';
    }
    // result and error are already filled, so a caller that gets null can see why.
    if (outcome.result != kDownloadOk) {
        LogMessage(kLogError, "Faild to fetch the page %s: %s\n", url ? url : "",
                   outcome.text.c_str());
        return nullptr;
    }
    g_Snapshot = SnapshotJson(page);
    return g_Snapshot.c_str();
}

}  // namespace mervane
