// The start-up report on the machine (operating system, processor, memory), the check of our SWF
// player's version, and the embedded web engine's version.
#pragma once

#include <cstdint>
#include <string>

#include "mervane/Records.h"

namespace mervane {

inline constexpr int kProcessorArchitectureIntel = 0;
inline constexpr int kProcessorArchitectureArm = 5;
inline constexpr int kProcessorArchitectureIa64 = 6;
inline constexpr int kProcessorArchitectureAmd64 = 9;
inline constexpr int kProcessorArchitectureArm64 = 12;
inline constexpr int kProcessorArchitectureUnknown = 0xFFFF;

// What the report reads off the machine; split out so the line shapes can be tested.
struct MachineFacts {
    std::string machine;        // uname machine, e.g. "x86_64"
    std::string kernelRelease;  // uname release, e.g. "6.1.0-18-amd64"
    std::string kernelVersion;  // uname version, e.g. "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"
    std::string osName;         // PRETTY_NAME of os-release
    int processorCount = 0;
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};

MachineFacts ReadMachineFacts();
int ProcessorArchitecture(const std::string& machine);
std::string ProcessorLine(const std::string& machine);
std::string OperatingSystemLine(const MachineFacts& facts);

extern int g_OsMajorVersion;
extern int g_ProcessorCount;
extern char16_t g_FlashModulePath[kPathUnits];
extern int32_t g_BrowserEmulation;

BOOL32 ReportOperatingSystem();
BOOL32 ReportOperatingSystem(const MachineFacts& facts);
void ReportProcessorAndMemory();
void ReportProcessorAndMemory(const MachineFacts& facts);

// Finds the file that implements our SWF player and ends the process when the player is older
// than major version 11.
void CheckFlashPlayer();
// The decision part: true when the version is acceptable.
bool IsPlayerVersionAcceptable(uint32_t version);

// The web engine's version text as the application reports it ("" until then).
void SetWebEngineVersion(const std::string& version);
void ReadBrowserVersion();
// Browser emulation level for a version text: 8 -> 8888, 9 -> 9999, 10 -> 10001, n -> n*1000;
// 7000 when the text has no leading number.
int32_t BrowserEmulationFor(const std::string& version);
void SetBrowserEmulation();
int LogBrowserVersion();

// Exports.
extern "C" int InitEnvironment();
extern "C" BOOL32 IsVistaOrLater();
extern "C" int GetProcessorCount();

}  // namespace mervane
