// Names, numbers and addresses the application's windows share.
#pragma once

#include <QString>
#include <cstdint>

namespace app {

// The product title: caption of the application, the main window and every message box.
inline QString ProductTitle() { return QStringLiteral("Reelwright"); }

// Messages between the application's own windows (the engine's are in mervane/Messages.h).
inline constexpr uint32_t WM_UPDATE_AVAILABLE = 1034;  // to the main window, from the update check
inline constexpr uint32_t WM_MAIN_SHOW = 1035;         // the web download window went away
inline constexpr uint32_t WM_PROCESSING_RUN = 1324;    // the processing dialog starts its work
inline constexpr uint32_t WM_PREVIEW_RESTART = 1325;   // recording or publishing ended

// Addresses of the maker's pages: configuration values. The environment variable beside each
// replaces it (a site of one's own, or a test server).
QString StartPageAddress();    // REELWRIGHT_START_PAGE; default: Resource/Start.htm
QString HomePageAddress();     // REELWRIGHT_HOME_PAGE
QString ContactAddress();      // REELWRIGHT_CONTACT (a mailto: address)
// The update service the engine asks (REELWRIGHT_UPDATE_URL, else the maker's). The check can
// run, and the Options dialog offers its switch, only for an http or https address.
QString UpdateCheckAddress();
bool UpdateCheckConfigured();
// The command addresses the start page links to: the prefix followed by the command word
// ("add_file", "download_file", "folder", "chang_folder"). The hint page's "start" address is
// the same prefix followed by "start".
QString CommandAddress(const char* word);

}  // namespace app
