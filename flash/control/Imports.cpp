#include "flash/control/Imports.h"

#include <time.h>

#include <cstring>

namespace flash {
namespace {

template <typename F>
ImportFunction Erase(F* function) {
    return reinterpret_cast<ImportFunction>(function);
}

template <typename F>
F* Slot(Import which) {
    return reinterpret_cast<F*>(ImportSlotOf(which).address.load(std::memory_order_acquire));
}

ImportFunction DefaultOf(Import which) {
    switch (which) {
        case Import::TimeGetTime:
            return Erase(&platform::timeGetTime);
        case Import::WaveOutOpen:
            return Erase(&platform::waveOutOpen);
        case Import::WaveOutClose:
            return Erase(&platform::waveOutClose);
        case Import::GetTickCount:
            return Erase(&platform::GetTickCount);
        case Import::GetVersion:
            return Erase(&platform::GetVersion);
        case Import::GetVersionExA:
            return Erase(&platform::GetVersionExA);
        case Import::GetVersionExW:
            return Erase(&platform::GetVersionExW);
        case Import::CoCreateInstance:
            return Erase(&platform::CoCreateInstance);
        case Import::DirectSoundCreate:
            return Erase(&platform::DirectSoundCreate);
        case Import::SetCursor:
            return Erase(&platform::SetCursor);
        case Import::Count:
            break;
    }
    return nullptr;
}

ImportSlot g_importTable[] = {
    {"WINMM.DLL", "timeGetTime", Erase(&platform::timeGetTime)},
    {"WINMM.DLL", "waveOutOpen", Erase(&platform::waveOutOpen)},
    {"WINMM.DLL", "waveOutClose", Erase(&platform::waveOutClose)},
    {"KERNEL32.DLL", "GetTickCount", Erase(&platform::GetTickCount)},
    {"KERNEL32.DLL", "GetVersion", Erase(&platform::GetVersion)},
    {"KERNEL32.DLL", "GetVersionExA", Erase(&platform::GetVersionExA)},
    {"KERNEL32.DLL", "GetVersionExW", Erase(&platform::GetVersionExW)},
    {"OLE32.DLL", "CoCreateInstance", Erase(&platform::CoCreateInstance)},
    {"DSOUND.DLL", "DirectSoundCreate", Erase(&platform::DirectSoundCreate)},
    {"USER32.DLL", "SetCursor", Erase(&platform::SetCursor)},
};
static_assert(std::size(g_importTable) == static_cast<size_t>(Import::Count));

constexpr uint32_t kMajor = 10;
constexpr uint32_t kMinor = 0;
constexpr uint32_t kBuild = 19045;
constexpr uint32_t kPlatformWin32Nt = 2;

}  // namespace

std::span<ImportSlot> ImportTable() {
    return g_importTable;
}

ImportSlot& ImportSlotOf(Import which) {
    return g_importTable[static_cast<size_t>(which)];
}

void ResetImportTable() {
    for (size_t i = 0; i < static_cast<size_t>(Import::Count); ++i) {
        g_importTable[i].address.store(DefaultOf(static_cast<Import>(i)),
                                       std::memory_order_release);
    }
}

namespace imports {

uint32_t timeGetTime() {
    return Slot<decltype(platform::timeGetTime)>(Import::TimeGetTime)();
}

uint32_t GetTickCount() {
    return Slot<decltype(platform::GetTickCount)>(Import::GetTickCount)();
}

uint32_t GetVersion() {
    return Slot<decltype(platform::GetVersion)>(Import::GetVersion)();
}

int32_t GetVersionExA(OsVersionInfoA* info) {
    return Slot<decltype(platform::GetVersionExA)>(Import::GetVersionExA)(info);
}

int32_t GetVersionExW(OsVersionInfoW* info) {
    return Slot<decltype(platform::GetVersionExW)>(Import::GetVersionExW)(info);
}

uint32_t waveOutOpen(WaveOutHandle* device, uint32_t deviceId, const WaveFormatEx* format,
                     uintptr_t callback, uintptr_t instance, uint32_t flags) {
    return Slot<decltype(platform::waveOutOpen)>(Import::WaveOutOpen)(device, deviceId, format,
                                                                      callback, instance, flags);
}

uint32_t waveOutClose(WaveOutHandle device) {
    return Slot<decltype(platform::waveOutClose)>(Import::WaveOutClose)(device);
}

HRESULT CoCreateInstance(const Guid& clsid, IUnknown* outer, uint32_t context, const Guid& iid,
                         void** object) {
    return Slot<decltype(platform::CoCreateInstance)>(Import::CoCreateInstance)(
        clsid, outer, context, iid, object);
}

HRESULT DirectSoundCreate(const Guid* device, IUnknown** directSound, IUnknown* outer) {
    return Slot<decltype(platform::DirectSoundCreate)>(Import::DirectSoundCreate)(
        device, directSound, outer);
}

CursorHandle SetCursor(CursorHandle cursor) {
    return Slot<decltype(platform::SetCursor)>(Import::SetCursor)(cursor);
}

}  // namespace imports

namespace platform {

uint32_t timeGetTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t GetTickCount() {
    return timeGetTime();
}

uint32_t GetVersion() {
    return (kBuild << 16) | (kMinor << 8) | kMajor;
}

int32_t GetVersionExA(OsVersionInfoA* info) {
    if (!info) return 0;
    std::memset(info, 0, sizeof *info);
    info->size = sizeof *info;
    info->majorVersion = kMajor;
    info->minorVersion = kMinor;
    info->buildNumber = kBuild;
    info->platformId = kPlatformWin32Nt;
    return 1;
}

int32_t GetVersionExW(OsVersionInfoW* info) {
    if (!info) return 0;
    std::memset(info, 0, sizeof *info);
    info->size = sizeof *info;
    info->majorVersion = kMajor;
    info->minorVersion = kMinor;
    info->buildNumber = kBuild;
    info->platformId = kPlatformWin32Nt;
    return 1;
}

uint32_t waveOutOpen(WaveOutHandle* device, uint32_t, const WaveFormatEx*, uintptr_t, uintptr_t,
                     uint32_t) {
    if (device) *device = nullptr;
    return MMSYSERR_NODRIVER;
}

uint32_t waveOutClose(WaveOutHandle) {
    return MMSYSERR_NODRIVER;
}

HRESULT CoCreateInstance(const Guid&, IUnknown*, uint32_t, const Guid&, void** object) {
    if (object) *object = nullptr;
    return kClassNotRegistered;
}

HRESULT DirectSoundCreate(const Guid*, IUnknown** directSound, IUnknown*) {
    if (directSound) *directSound = nullptr;
    return DSERR_NODRIVER;
}

CursorHandle SetCursor(CursorHandle) {
    return nullptr;
}

}  // namespace platform
}  // namespace flash
