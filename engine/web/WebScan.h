// Finding the Flash movies of a web page: the page snapshot the caller hands over, the element
// rules, the source-text scan and the list of found movies.
//
// The list lives from one ScanWebPage to the next and belongs to the caller's user-interface
// thread: the scan and every reader of the list (GetFoundCount, GetFoundUrl, GetFoundSize,
// WriteDownloadList) run on that one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mervane/Records.h"

namespace mervane {

// One document of a page snapshot: its address, its serialized HTML (UTF-8) and the documents
// of its frame and inline frame elements in document order.
struct PageDocument {
    std::string url;
    std::string html;
    std::vector<PageDocument> frames;
};

// Frames may nest this deep in a snapshot; deeper ones make the snapshot malformed.
inline constexpr int kSnapshotFrameDepth = 200;

// Reads a snapshot (see ScanWebPage in mervane/Exports.h). False with the reason when it is not
// of that form.
bool ParsePageSnapshot(std::string_view json, PageDocument& page, std::string* error);

struct FoundMovie {
    std::u16string m_Url;  // canonical absolute address
    int32_t m_Width = 0;   // 0 when unknown
    int32_t m_Height = 0;
};

// The longest address listed (in UTF-16 units); longer ones are left out.
inline constexpr size_t kFoundUrlUnits = 4095;

struct FoundMovieList {
    std::vector<FoundMovie> entries;
    std::unordered_set<std::string> keys;  // AddressKey of every entry

    void Clear();
    // Adds the movie that `reference` names, read against `base`, unless the list already holds
    // its address (trailing slash ignored) or it is no http or https address.
    void Add(std::string_view reference, const std::string& base, int32_t width, int32_t height);
    // Largest area first; equal areas keep the order they were found in.
    void SortByArea();
};

extern FoundMovieList g_FoundMovies;

// The page's movies added to `list`: the element rules on each document (frames through their own
// snapshot documents, to any depth), then the source-text scan of the document.
void ScanPage(const PageDocument& page, FoundMovieList& list);

// The addresses of a document's frame and inline frame elements in document order (their src
// read against the document's base); empty where an element names no http or https address.
std::vector<std::string> FrameAddresses(const PageDocument& document);

// The leading decimal integer of an attribute value: "640" 640, "100%" 100, "auto" 0; spaces
// before it are skipped; negative values and a missing value give 0.
int32_t LeadingInteger(const char* value);

// Exports. See mervane/Exports.h.
extern "C" int32_t ScanWebPage(const char* snapshot);
extern "C" int32_t GetFoundCount();
extern "C" const char16_t* GetFoundUrl(int32_t index);
extern "C" BOOL32 GetFoundSize(int32_t index, int32_t* width, int32_t* height);

}  // namespace mervane
