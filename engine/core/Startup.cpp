#include "engine/core/Startup.h"

#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Environment.h"
#include "engine/core/Folders.h"
#include "engine/core/InstanceBlock.h"
#include "engine/core/Log.h"
#include "engine/core/Records.h"
#include "engine/core/WideString.h"
#include "engine/imaging/Encoders.h"
#include "engine/publish/Templates.h"

namespace mervane {

char16_t g_AppFolder[kPathUnits] = {};
char16_t g_GrabImagePath[kPathUnits] = {};
char16_t g_PosterImagePath[kPathUnits] = {};

namespace {

// Library load: narrow text in the log follows the user's locale.
__attribute__((constructor)) void OnLibraryLoad() { std::setlocale(LC_ALL, ""); }

}  // namespace

extern "C" int RegisterInstance(HWND* mainWindow) {
    InstanceWords* block = AttachInstanceBlock();
    if (!block) {
        // Without a shared block every process counts as the first one.
        if (mainWindow) *mainWindow = nullptr;
        return 1;
    }
    uint32_t window = std::atomic_ref<uint32_t>(block->mainWindow).load();
    if (mainWindow) *mainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
    return std::atomic_ref<int32_t>(block->instanceCount).fetch_add(1) + 1;
}

extern "C" HWND SetMainWindow(HWND window) {
    if (InstanceWords* block = AttachInstanceBlock()) {
        std::atomic_ref<uint32_t>(block->mainWindow)
            .store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
    }
    return window;
}

extern "C" void CheckRecordSizes(int settingsSize, int taskSize) {
    if (settingsSize != kSettingsSize) {
        LogMessage(kLogError, "App:%d, Low:%d\n", settingsSize, kSettingsSize);
        std::exit(1);
    }
    if (taskSize != kTaskInfoSize) {
        LogMessage(kLogError, "App:%d, Low:%d\n", taskSize, kTaskInfoSize);
        std::exit(1);
    }
}

std::string PosterDataFolder() { return DataHomeFolder() + "/Tarnwick/Mervane/Poster"; }

extern "C" int InitPaths() {
    CopyBounded(g_AppFolder, FromUtf8(ExecutableFolder()));
    std::string folder = PosterDataFolder();
    MakeFolders(folder);  // Failures show up later, when a picture is saved there.
    CopyBounded(g_GrabImagePath, FromUtf8(folder + "/Grab.bmp"));
    CopyBounded(g_PosterImagePath, FromUtf8(folder + "/Poster.bmp"));
    return 0;
}

extern "C" int InitEngine() {
    // Child processes are bound to this process when they are started, and timers are
    // precise without asking.
    StartImaging();
    ReadTemplateList(u"Templates.lst");
    ReadTemplateList(u"TemplatesEx.lst");
    LoadHistory();
    PruneHistory();
    if (LoadSettings() != 0) WriteDefaultSettings(g_Settings);
    return 0;
}

extern "C" const char16_t* GetGrabImagePath() { return g_GrabImagePath; }

extern "C" const char16_t* GetPosterImagePath() { return g_PosterImagePath; }

extern "C" int32_t SetImagePaths(const char16_t* grab, const char16_t* poster) {
    if (!grab || !poster) return -1;
    const std::u16string_view grabPath = View(grab);
    const std::u16string_view posterPath = View(poster);
    for (std::u16string_view path : {grabPath, posterPath}) {
        if (path.empty() || path[0] != u'/' || path.size() >= kPathUnits) return -1;
    }
    CopyBounded(g_GrabImagePath, grabPath);
    CopyBounded(g_PosterImagePath, posterPath);
    return 0;
}

extern "C" void Nop() {}

extern "C" int NoOpCallback() { return 0; }

}  // namespace mervane
