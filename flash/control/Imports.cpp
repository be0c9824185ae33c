/*
 * Builds the import table that every call in flash::imports goes through, and supplies the
 * platform functions that fill it at start. kImports lists each import's module, function name and
 * platform function in Import's order. MakeImportTable turns that list into g_importTable at
 * static initialization, and ResetImportTable stores the same addresses again. Each imports::
 * wrapper loads its slot with acquire ordering on every call and casts the address back to the
 * platform function's signature. A slot a host rewrites through ImportSlotOf or ImportTable
 * therefore takes effect at the next call.
 */
#include "flash/control/Imports.h"

#include <time.h>

#include <array>
#include <cstring>
#include <utility>

namespace flash {
namespace {

// Strips the signature so functions of every import's type fit one slot type; the pointer is
// callable again only after Slot casts it back to that same signature.
template <typename F>
ImportFunction Erase(F* function) {
    return reinterpret_cast<ImportFunction>(function);
}

template <typename F>
F* Slot(Import which) {
    // Acquire pairs with the release store in ResetImportTable. The slot is read on each call and
    // never cached, so a replaced address is used from the next call on.
    return reinterpret_cast<F*>(ImportSlotOf(which).address.load(std::memory_order_acquire));
}

// Each import in Import's order: where Windows would take it from, and the platform's own
// implementation, which is the slot's first value and what ResetImportTable puts back.
struct ImportDefinition {
    const char* module;
    const char* function;
    ImportFunction platform;
};
// Entries must follow enum Import one for one, because Slot and ImportSlotOf index by the enum.
// The static_assert below checks only the count, not the order.
const ImportDefinition kImports[] = {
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
constexpr size_t kImportCount = static_cast<size_t>(Import::Count);
static_assert(std::size(kImports) == kImportCount);

template <size_t... I>
std::array<ImportSlot, kImportCount> MakeImportTable(std::index_sequence<I...>) {
    // Pack expansion builds each ImportSlot in place from kImports[I]. std::atomic can be neither
    // copied nor moved, so the array is brace-initialized directly instead of being filled in a
    // loop.
    return {{{kImports[I].module, kImports[I].function, kImports[I].platform}...}};
}
// Initialized from kImports, which is defined earlier in this file and so is ready first.
std::array<ImportSlot, kImportCount> g_importTable =
    MakeImportTable(std::make_index_sequence<kImportCount>());

constexpr uint32_t kMajor = 10;
constexpr uint32_t kMinor = 0;
constexpr uint32_t kBuild = 19045;
constexpr uint32_t kPlatformWin32Nt = 2;

// GetVersionExA and GetVersionExW: the same fields, the service pack text left empty.
template <class VersionInfo>
int32_t FillVersionInfo(VersionInfo* info) {
    // A null pointer fails with 0; success returns 1.
    if (!info) return 0;
    // Zeroing leaves servicePack an empty string. size then becomes 148 for the A form and 276 for
    // the W form.
    std::memset(info, 0, sizeof *info);
    info->size = sizeof *info;
    info->majorVersion = kMajor;
    info->minorVersion = kMinor;
    info->buildNumber = kBuild;
    info->platformId = kPlatformWin32Nt;
    return 1;
}

}  // namespace

std::span<ImportSlot> ImportTable() {
    return g_importTable;
}

ImportSlot& ImportSlotOf(Import which) {
    return g_importTable[static_cast<size_t>(which)];
}

void ResetImportTable() {
    for (size_t i = 0; i < kImportCount; ++i) {
        // Release pairs with Slot's acquire load. A call already running inside a replaced
        // function finishes there, and later calls use the platform function.
        g_importTable[i].address.store(kImports[i].platform, std::memory_order_release);
    }
}

namespace imports {

// Each wrapper below reads its slot at call time and forwards its arguments unchanged, so its
// result is whatever the slot's current function returns.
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
    // Example: tv_sec 5 and tv_nsec 250000000 give 5000 + 250 = 5250 ms. The 64-bit sum is cut to
    // 32 bits, so the value wraps to 0 after 2^32 ms, about 49.7 days.
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t GetTickCount() {
    // Calls platform::timeGetTime directly, not through its slot, so replacing the TimeGetTime
    // slot leaves this function's clock unchanged.
    return timeGetTime();
}

uint32_t GetVersion() {
    // Major is the low byte, minor the next byte and build the high word: (19045 << 16) | (0 << 8)
    // | 10 = 0x4A65000A.
    return (kBuild << 16) | (kMinor << 8) | kMajor;
}

int32_t GetVersionExA(OsVersionInfoA* info) {
    return FillVersionInfo(info);
}

int32_t GetVersionExW(OsVersionInfoW* info) {
    return FillVersionInfo(info);
}

uint32_t waveOutOpen(WaveOutHandle* device, uint32_t, const WaveFormatEx*, uintptr_t, uintptr_t,
                     uint32_t) {
    // Clears the out handle before failing, so the caller sees null alongside MMSYSERR_NODRIVER;
    // CoCreateInstance and DirectSoundCreate do the same with their out pointers.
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
