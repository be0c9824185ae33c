#include "engine/core/Records.h"

#include "engine/core/UpdateCheck.h"

namespace mervane {

Settings g_Settings = {};
TaskInfo g_TaskInfo = {};
HistoryEntry g_History[kHistoryEntries] = {};

extern "C" Settings* GetSettings() { return &g_Settings; }

extern "C" int SaveSettings() { return SaveSettingsToRegistry(); }

// The application calls this when it closes: a running update check is abandoned first.
extern "C" int SaveState() {
    StopUpdateCheck();
    SaveHistoryToRegistry();
    return SaveSettingsToRegistry();
}

extern "C" HistoryEntry* GetHistoryEntry(int index) {
    // The application passes 0..9; anything else gets no entry rather than a stray pointer.
    if (index < 0 || index >= kHistoryEntries) return nullptr;
    return &g_History[index];
}

}  // namespace mervane
