// Bringing the engine up: single-instance registration, the record-size check, paths and
// engine services, in the order the application calls them.
#pragma once

#include <string>

#include "mervane/Records.h"

namespace mervane {

extern char16_t g_AppFolder[kPathUnits];
extern char16_t g_GrabImagePath[kPathUnits];
extern char16_t g_PosterImagePath[kPathUnits];

// The data folder: Tarnwick/Mervane/Poster below the user's data folder.
std::string PosterDataFolder();

extern "C" int RegisterInstance(HWND* mainWindow);
extern "C" HWND SetMainWindow(HWND window);
extern "C" void CheckRecordSizes(int settingsSize, int taskSize);
extern "C" int InitPaths();
extern "C" int InitEngine();
extern "C" const char16_t* GetGrabImagePath();
extern "C" const char16_t* GetPosterImagePath();
// Ordinal 80: points the grab and the poster picture at files of the caller's choice (absolute
// UTF-16 paths), so processes that convert side by side never share them. 0, or -1 when a path
// is missing, not absolute or too long (nothing changes then).
extern "C" int32_t SetImagePaths(const char16_t* grab, const char16_t* poster);
extern "C" void Nop();
extern "C" int NoOpCallback();

}  // namespace mervane
