/*
 * Holds the settings and helpers that every transfer shares. Limits live in one guarded copy,
 * which GetTransferLimits returns by value. StartTransfers starts libcurl once. SetTransferOptions
 * puts a fresh handle in the shared configuration, with KeepToWebProtocols limiting it and its
 * redirects to http and https. After curl_easy_perform, DescribeTransfer turns the curl code, the
 * HTTP status and the caller's flags into a result and a sentence for the user. Callers start the
 * library before making a handle.
 */
#include "engine/web/Transfer.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "mervane/Version.h"

namespace mervane {
namespace {

// The version text is joined to the prefix at compile time.
constexpr const char* kUserAgent = "Reelwright/" REELWRIGHT_VERSION_TEXT;

std::mutex g_LimitsMutex;
// Read and written only under g_LimitsMutex, and copied out whole so that a transfer sees one
// consistent set.
TransferLimits g_Limits;

// The attribute lets the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Leaves room for curl's whole error text plus the sentence around it; vsnprintf cuts anything
    // longer.
    char text[CURL_ERROR_SIZE + 256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

std::string MegaBytes(int64_t bytes) {
    // Whole mebibytes are shown as MB and anything else in bytes. Example: 536870912 gives "512
    // MB", and 1000000 gives "1000000 bytes".
    if (bytes >= (int64_t{1} << 20) && bytes % (int64_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace

TransferLimits GetTransferLimits() {
    std::lock_guard lock(g_LimitsMutex);
    return g_Limits;
}

void SetTransferLimits(const TransferLimits& limits) {
    std::lock_guard lock(g_LimitsMutex);
    g_Limits = limits;
}

bool StartTransfers() {
    // Initialised once, thread-safely, by the first caller; a failure is remembered and never
    // retried.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

bool KeepToWebProtocols(CURL* curl) {
    bool ok = true;
#if LIBCURL_VERSION_NUM >= 0x075500
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS,
                                static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS,
                                static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
#endif
    return ok;
}

bool SetTransferOptions(CURL* curl, const std::string& url, const TransferLimits& limits,
                        int64_t maxBytes, char* errorText) {
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    ok = ok && KeepToWebProtocols(curl);
    // Redirects are followed, but only up to limits.redirects times and only to http or https.
    ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.redirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // An HTTP status of 400 or more ends the transfer as CURLE_HTTP_RETURNED_ERROR.
    ok = ok && curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds) == CURLE_OK;
    // A speed below 1 byte per second for stallSeconds ends the transfer as
    // CURLE_OPERATION_TIMEDOUT.
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds) == CURLE_OK;
    // Refuses a transfer whose announced size is above maxBytes; the callers' write callbacks
    // count the bytes that actually arrive.
    ok = ok && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                                static_cast<curl_off_t>(maxBytes)) == CURLE_OK;
    // Keeps curl from using signals, as libcurl requires when transfers run on several threads.
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
    return ok;
}

TransferOutcome DescribeTransfer(CURLcode code, long status, const char* errorText,
                                 const TransferLimits& limits, int64_t maxBytes, bool tooBig,
                                 bool cancelled) {
    // Uses curl's own error text when it wrote one, and otherwise the generic text for the code.
    const char* detail = errorText && errorText[0] ? errorText : curl_easy_strerror(code);
    // Checked before the code, because a cancel or a refused write also makes curl report an
    // error.
    if (cancelled) return {kDownloadCancelled, "the download was cancelled"};
    if (tooBig || code == CURLE_FILESIZE_EXCEEDED) {
        return {kDownloadTooBig, "the file is larger than " + MegaBytes(maxBytes)};
    }
    switch (code) {
        case CURLE_OK:
            // An empty outcome is kDownloadOk with no text; a finished transfer whose status is
            // outside 200..299 still counts as an HTTP error.
            if (status >= 200 && status < 300) return {};
            return {kDownloadHttpError, Format("the server answered with HTTP status %ld", status)};
        case CURLE_HTTP_RETURNED_ERROR:
            return {kDownloadHttpError, Format("the server answered with HTTP status %ld", status)};
        case CURLE_TOO_MANY_REDIRECTS:
            return {kDownloadTooManyRedirects,
                    Format("the address was redirected more than %ld times (a redirect loop?)",
                           limits.redirects)};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return {kDownloadCertificate,
                    Format("the server's certificate could not be verified: %s", detail)};
        case CURLE_SSL_CONNECT_ERROR:
            return {kDownloadCertificate, Format("no secure connection could be made: %s", detail)};
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            return {kDownloadConnectionDropped,
                    Format("the connection was closed before the whole file arrived: %s", detail)};
        case CURLE_OPERATION_TIMEDOUT:
            return {kDownloadTimedOut,
                    Format("the server stopped answering (nothing for %ld seconds): %s",
                           limits.stallSeconds, detail)};
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return {kDownloadConnectFailed, Format("could not connect to the server: %s", detail)};
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return {kDownloadRefusedAddress,
                    Format("only http and https addresses are fetched: %s", detail)};
        // Any callback abort reads as a cancel, even when the caller passed cancelled as false.
        case CURLE_ABORTED_BY_CALLBACK:
            return {kDownloadCancelled, "the download was cancelled"};
        default:
            return {kDownloadFailed, Format("the download failed: %s", detail)};
    }
}

}  // namespace mervane
