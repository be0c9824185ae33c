// The list page of the found movies and the temporary download files, both in the user's
// temporary folder.
#pragma once

#include <string>

#include "engine/web/WebScan.h"

namespace mervane {

// "Download.html" in the temporary folder.
std::string DownloadListPath();

// The list page's text: a table of three found movies a row, each shown with an embed element and
// a "View this" link, every address escaped for the attribute it stands in.
std::u16string DownloadListText(const FoundMovieList& list);

// The name of temporary download file `index` (0..9): "tarnwick[%d].swf" in the temporary folder.
std::string DownloadTempName(int index);

// Exports. See mervane/Exports.h.
extern "C" const char16_t* WriteDownloadList();
extern "C" const char16_t* GetDownloadTempPath();

}  // namespace mervane
