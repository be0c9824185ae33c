// Fetching a web page for a caller without a browser (the command line): the page's HTML as it
// comes from the server, no scripts run, made into a page snapshot that ScanWebPage reads.
#pragma once

#include <cstdint>
#include <string>

#include "engine/web/Transfer.h"
#include "engine/web/WebScan.h"

namespace mervane {

// Most frame documents fetched for one document; the others stay empty.
inline constexpr size_t kFetchedFramesPerDocument = 32;

// Fetches an http or https address (redirects followed) into `body`; `finalUrl` is the address
// the body came from.
TransferOutcome FetchText(const std::string& url, int64_t maxBytes, std::string* body,
                          std::string* finalUrl);

// The snapshot of the page at `url`: the page, and the documents of its frames and inline frames
// fetched `frameLevels` levels deep. A frame that cannot be fetched is an empty document.
TransferOutcome FetchPage(const std::string& url, int frameLevels, PageDocument* page);

// The snapshot as ScanWebPage reads it.
std::string SnapshotJson(const PageDocument& page);

// Export. See mervane/Exports.h.
extern "C" const char* FetchWebPage(const char* url, int32_t frameLevels, int32_t* result,
                                    char* error, int32_t capacity);

}  // namespace mervane
