// The engine's one instance of each shared record, and the operations on them.
#pragma once

#include <string>
#include <string_view>

#include "mervane/Records.h"

namespace mervane {

extern Settings g_Settings;
// The task record belongs to the application, which may write it while a player runs (the
// settings panels, the track bar, the trim and watermark editors). A player's threads read it
// under one rule:
// - An int32 field is read as an interlocked word, Word(g_TaskInfo.m_...).load(), each on its
//   own and in no order with the others: a rectangle being edited may be seen half old and half
//   new for one frame, and whatever uses it clips to the frame. Whoever writes such a field while
//   a player may read it writes it the same way (std::atomic_ref on the same word), as the
//   editors do; the record's layout stays as it is.
// - The text fields (the movie and the watermark file) are read when a player starts and while
//   it carries out the command that names them (WatermarkChanged); the application changes them
//   only while no player runs or right before sending that command, which orders the two.
extern TaskInfo g_TaskInfo;
extern HistoryEntry g_History[kHistoryEntries];

// Stored records: files "Settings" and "History" holding the exact record bytes, in the
// engine's settings folder ($XDG_CONFIG_HOME/Tarnwick/mervane). Load accepts only a regular file
// of exactly the record's size; anything else clears the record, logs one line and fails (-1).
std::string SettingsFolder();
int LoadSettings();
int LoadHistory();
int SaveSettingsToRegistry();
int SaveHistoryToRegistry();
// The defaults start-up writes into a cleared Settings record when no stored copy was accepted.
void WriteDefaultSettings(Settings& settings);

// History (entry 0 is the most recent; used entries first, unused ones all zero).
void AddToHistory(std::u16string_view path, std::u16string_view title);
void RenameInHistory(std::u16string_view path, std::u16string_view title);
void PruneHistory();

// Task filling, steps that do not involve the player.
void FillTask(TaskInfo& task, const Settings& settings, std::u16string_view path,
              const swfinfo& info);
// The title of a movie, and the name of its recording's job folder: its file name without folder
// and extension (of the path's first 259 units).
std::u16string TitleFromPath(std::u16string_view path);

// Exports.
extern "C" Settings* GetSettings();
extern "C" int SaveSettings();
extern "C" int SaveState();
extern "C" TaskInfo* CreateTask(const char16_t* path, const swfinfo* info, HWND lifecycle,
                                HWND previewHost, HWND notify);
extern "C" int UpdateHistoryTitle();
extern "C" HistoryEntry* GetHistoryEntry(int index);

}  // namespace mervane
