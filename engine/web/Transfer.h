// What every transfer of a web page or a movie shares: the transfer library's start, the options
// that keep a transfer to http and https with verified certificates and bounded redirects and
// waits, and how a failed transfer is told.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "mervane/Messages.h"

namespace mervane {

// Limits of one transfer. The defaults serve the application; tests lower them.
struct TransferLimits {
    int64_t maxMovieBytes = int64_t{512} << 20;  // a movie larger than this is refused
    int64_t maxPageBytes = int64_t{16} << 20;    // a page (or frame) larger than this is refused
    long redirects = 5;
    long connectSeconds = 30;
    long stallSeconds = 60;  // a server that sends nothing for this long is given up
};
TransferLimits GetTransferLimits();
void SetTransferLimits(const TransferLimits& limits);

// Starts the transfer library once for the process; false when it cannot start.
bool StartTransfers();

// Keeps the handle, its redirects included, to http and https; false when it cannot.
bool KeepToWebProtocols(CURL* curl);

// Sets the shared options on a fresh handle. errorText must hold CURL_ERROR_SIZE bytes and live
// as long as the handle.
bool SetTransferOptions(CURL* curl, const std::string& url, const TransferLimits& limits,
                        int64_t maxBytes, char* errorText);

// What a finished transfer amounts to, with a text for the user: kDownloadOk, or the failure.
struct TransferOutcome {
    DownloadResult result = kDownloadOk;
    std::string text;  // empty on success
};
// `status` is the last HTTP status; `tooBig` and `cancelled` are what the caller's callbacks saw.
TransferOutcome DescribeTransfer(CURLcode code, long status, const char* errorText,
                                 const TransferLimits& limits, int64_t maxBytes, bool tooBig,
                                 bool cancelled);

}  // namespace mervane
