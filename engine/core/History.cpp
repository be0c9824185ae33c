// The recent-files history: ten entries, most recent first, unused entries zeroed at the end.
#include <algorithm>
#include <cstring>

#include "engine/core/Folders.h"
#include "engine/core/Records.h"
#include "engine/core/WideString.h"

namespace mervane {
namespace {

void ClearEntry(HistoryEntry& entry) { std::memset(&entry, 0, sizeof(entry)); }

// Removes entry i by moving the following entries up one place; the last entry is cleared.
void RemoveEntry(int i) {
    std::copy(g_History + i + 1, g_History + kHistoryEntries, g_History + i);
    ClearEntry(g_History[kHistoryEntries - 1]);
}

int FindEntry(std::u16string_view path) {
    for (int i = 0; i < kHistoryEntries; ++i) {
        if (EqualsIgnoreCase(View(g_History[i].m_FlashFile), path)) return i;
    }
    return -1;
}

}  // namespace

void AddToHistory(std::u16string_view path, std::u16string_view title) {
    // Push everything down one place; the oldest entry falls off and entry 0 still holds its
    // old contents until it is overwritten below.
    std::copy_backward(g_History, g_History + kHistoryEntries - 1, g_History + kHistoryEntries);

    // An older copy of the same movie (now at i >= 1, or the stale entry 0) disappears; the list
    // then ends with an empty entry.
    if (int i = FindEntry(path); i >= 0) {
        if (i < kHistoryEntries - 1) {
            std::copy(g_History + i + 1, g_History + kHistoryEntries, g_History + i);
        }
        ClearEntry(g_History[kHistoryEntries - 1]);
    }

    CopyBounded(g_History[0].m_FlashFile, path);
    CopyBounded(g_History[0].m_Title, title);
}

void RenameInHistory(std::u16string_view path, std::u16string_view title) {
    if (int i = FindEntry(path); i >= 0) CopyBounded(g_History[i].m_Title, title);
}

void PruneHistory() {
    for (int i = kHistoryEntries - 1; i >= 0; --i) {
        std::u16string_view path = View(g_History[i].m_FlashFile);
        if (!path.empty() && !PathExists(ToUtf8(path))) RemoveEntry(i);
    }
}

extern "C" int UpdateHistoryTitle() {
    RenameInHistory(View(g_TaskInfo.m_FlashFile), View(g_TaskInfo.m_Title));
    return 0;
}

}  // namespace mervane
