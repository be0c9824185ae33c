// The player's import table: every platform function the player calls goes through one slot of
// this table, read afresh on every call. A host may rewrite slots (module name and function name
// identify a slot; the slot holds the function's address) before or while the player runs, for
// example to give the player a virtual clock. The player never reads a clock, asks for the system
// version, opens a sound device or sets a cursor any other way.
//
// Slots start out pointing at the platform's own implementations, declared below in
// flash::platform; these are the "real" functions a host compares slots against.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "flash/control/Control.h"

namespace flash {

// A function address as stored in a slot; callers cast it back to the slot's signature.
using ImportFunction = void (*)();

struct ImportSlot {
    const char* module;    // "WINMM.DLL", "KERNEL32.DLL", ... (compare case-insensitively)
    const char* function;  // "timeGetTime", ...
    std::atomic<ImportFunction> address;
};

// The slots, in this order.
enum class Import : size_t {
    TimeGetTime,        // WINMM.DLL     uint32_t ()
    WaveOutOpen,        // WINMM.DLL     uint32_t (WaveOutHandle*, uint32_t, const WaveFormatEx*,
                        //                         uintptr_t, uintptr_t, uint32_t)
    WaveOutClose,       // WINMM.DLL     uint32_t (WaveOutHandle)
    GetTickCount,       // KERNEL32.DLL  uint32_t ()
    GetVersion,         // KERNEL32.DLL  uint32_t ()
    GetVersionExA,      // KERNEL32.DLL  int32_t (OsVersionInfoA*)
    GetVersionExW,      // KERNEL32.DLL  int32_t (OsVersionInfoW*)
    CoCreateInstance,   // OLE32.DLL     HRESULT (const Guid&, IUnknown*, uint32_t, const Guid&,
                        //                        void**)
    DirectSoundCreate,  // DSOUND.DLL    HRESULT (const Guid*, IUnknown**, IUnknown*)
    SetCursor,          // USER32.DLL    CursorHandle (CursorHandle)
    Count
};

// The whole table; hosts walk it like an import address table.
std::span<ImportSlot> ImportTable();

// The slot of one import.
ImportSlot& ImportSlotOf(Import which);

// Puts every slot back to the platform's own implementation.
void ResetImportTable();

// ---- Types of the imported functions -----------------------------------------------------

using WaveOutHandle = struct WaveOutDevice__*;
using CursorHandle = struct Cursor__*;

struct WaveFormatEx {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t averageBytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};

// OSVERSIONINFOA (148 bytes) and OSVERSIONINFOW (276 bytes).
struct OsVersionInfoA {
    uint32_t size;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    char servicePack[128];
};
struct OsVersionInfoW {
    uint32_t size;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    char16_t servicePack[128];
};
static_assert(sizeof(OsVersionInfoA) == 148);
static_assert(sizeof(OsVersionInfoW) == 276);

inline constexpr uint32_t MMSYSERR_NOERROR = 0;
inline constexpr uint32_t MMSYSERR_NODRIVER = 6;
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);

// ---- Calls through the table (what the player uses) -------------------------------------

namespace imports {
uint32_t timeGetTime();
uint32_t GetTickCount();
uint32_t GetVersion();
int32_t GetVersionExA(OsVersionInfoA* info);
int32_t GetVersionExW(OsVersionInfoW* info);
uint32_t waveOutOpen(WaveOutHandle* device, uint32_t deviceId, const WaveFormatEx* format,
                     uintptr_t callback, uintptr_t instance, uint32_t flags);
uint32_t waveOutClose(WaveOutHandle device);
HRESULT CoCreateInstance(const Guid& clsid, IUnknown* outer, uint32_t context, const Guid& iid,
                         void** object);
HRESULT DirectSoundCreate(const Guid* device, IUnknown** directSound, IUnknown* outer);
CursorHandle SetCursor(CursorHandle cursor);
}  // namespace imports

// ---- The platform's own implementations (the slots' initial values) ---------------------

namespace platform {
// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t timeGetTime();
uint32_t GetTickCount();
// This platform answers version queries as Windows 10 (10.0, build 19045) would.
uint32_t GetVersion();
int32_t GetVersionExA(OsVersionInfoA* info);
int32_t GetVersionExW(OsVersionInfoW* info);
// There is no waveOut or DirectSound device on this platform and no COM class is registered:
// MMSYSERR_NODRIVER, DSERR_NODRIVER and kClassNotRegistered. A host that offers sound output
// replaces these slots.
uint32_t waveOutOpen(WaveOutHandle* device, uint32_t deviceId, const WaveFormatEx* format,
                     uintptr_t callback, uintptr_t instance, uint32_t flags);
uint32_t waveOutClose(WaveOutHandle device);
HRESULT CoCreateInstance(const Guid& clsid, IUnknown* outer, uint32_t context, const Guid& iid,
                         void** object);
HRESULT DirectSoundCreate(const Guid* device, IUnknown** directSound, IUnknown* outer);
// Headless: there is no cursor to set; returns null as the previous cursor.
CursorHandle SetCursor(CursorHandle cursor);
}  // namespace platform

}  // namespace flash
