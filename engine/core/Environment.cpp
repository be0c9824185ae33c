#include "engine/core/Environment.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Config.h"
#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "flash/control/PlayerVersion.h"

extern char** environ;

namespace mervane {

int g_OsMajorVersion = 0;
int g_ProcessorCount = 0;
char16_t g_FlashModulePath[kPathUnits] = {};
int32_t g_BrowserEmulation = 7000;

namespace {

std::string g_WebEngineVersion;
// Set once the running kernel passed the start-up check.
bool g_SupportedSystem = false;

// The oldest kernel with everything the engine relies on (memfd_create, eventfd, timerfd).
constexpr int kOldestKernelMajor = 3;
constexpr int kOldestKernelMinor = 17;

std::string OsReleaseName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

// Kilobytes of a "Name:   1234 kB" line in a /proc file, 0 when absent.
uint64_t ProcKilobytes(const char* path, const std::string& name) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        uint64_t kb = 0;
        fields >> kb;
        return kb;
    }
    return 0;
}

void KernelVersion(const std::string& release, int& major, int& minor) {
    major = minor = 0;
    std::sscanf(release.c_str(), "%d.%d", &major, &minor);
}

int Megabytes(uint64_t bytes) {
    uint64_t mb = bytes >> 20;
    return mb > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(mb);
}

}  // namespace

MachineFacts ReadMachineFacts() {
    MachineFacts facts;
    struct utsname names;
    if (::uname(&names) == 0) {
        facts.machine = names.machine;
        facts.kernelRelease = names.release;
        facts.kernelVersion = names.version;
    }
    facts.osName = OsReleaseName();
    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    facts.processorCount = processors > 0 ? static_cast<int>(processors) : 1;

    facts.totalPhysical = ProcKilobytes("/proc/meminfo", "MemTotal") * 1024;
    facts.availablePhysical = ProcKilobytes("/proc/meminfo", "MemAvailable") * 1024;

    // The process's address space: its limit when one is set, else the user half of a 47-bit
    // (64-bit machines) or the 3 GiB user space of 32-bit machines.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        facts.totalVirtual = limit.rlim_cur;
    } else {
        facts.totalVirtual = sizeof(void*) == 8 ? 0x7FFFFFFFF000ull : 0xC0000000ull;
    }
    uint64_t used = ProcKilobytes("/proc/self/status", "VmSize") * 1024;
    facts.availableVirtual = used < facts.totalVirtual ? facts.totalVirtual - used : 0;
    return facts;
}

int ProcessorArchitecture(const std::string& machine) {
    if (machine == "x86_64") return kProcessorArchitectureAmd64;
    if (machine == "ia64") return kProcessorArchitectureIa64;
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        return kProcessorArchitectureIntel;
    if (machine == "aarch64" || machine == "arm64") return kProcessorArchitectureArm64;
    if (machine.rfind("arm", 0) == 0) return kProcessorArchitectureArm;
    return kProcessorArchitectureUnknown;
}

std::string ProcessorLine(const std::string& machine) {
    std::string line;
    if (machine == "i386") line += "Processor=386 ";
    else if (machine == "i486") line += "Processor=486 ";
    else if (machine == "i586" || machine == "i686") line += "Processor=PENTIUM ";
    else if (machine == "ia64") line += "Processor=IA64 ";
    else if (machine == "x86_64") line += "Processor=X8664 ";

    switch (int architecture = ProcessorArchitecture(machine)) {
        case kProcessorArchitectureIntel: line += "Architecture=INTEL "; break;
        case kProcessorArchitectureIa64: line += "Architecture=IA64 "; break;
        case kProcessorArchitectureAmd64: line += "Architecture=AMD64 "; break;
        default: line += "UNKNOWN(" + std::to_string(architecture) + ") "; break;
    }
    return line;
}

std::string OperatingSystemLine(const MachineFacts& facts) {
    std::string line = facts.osName.empty() ? std::string("Linux") : facts.osName;
    int architecture = ProcessorArchitecture(facts.machine);
    if (architecture == kProcessorArchitectureAmd64 || architecture == kProcessorArchitectureArm64 ||
        architecture == kProcessorArchitectureIa64) {
        line += ", 64-bit";
    } else if (architecture == kProcessorArchitectureIntel ||
               architecture == kProcessorArchitectureArm) {
        line += ", 32-bit";
    }
    if (!facts.kernelRelease.empty()) line += " Linux " + facts.kernelRelease;
    int build = 0;
    if (size_t hash = facts.kernelVersion.find('#'); hash != std::string::npos)
        build = std::atoi(facts.kernelVersion.c_str() + hash + 1);
    line += " (build " + std::to_string(build) + ")";
    if (line.size() > 255) line.resize(255);
    return line;
}

BOOL32 ReportOperatingSystem(const MachineFacts& facts) {
    int major = 0;
    int minor = 0;
    KernelVersion(facts.kernelRelease, major, minor);
    g_OsMajorVersion = major;
    g_SupportedSystem = false;
    if (major < kOldestKernelMajor || (major == kOldestKernelMajor && minor < kOldestKernelMinor)) {
        LogMessage(kLogError, "Error System Version=%d.%d !\n", major, minor);
        return 0;
    }
    g_SupportedSystem = true;
    LogMessage(kLogInfo, "%s\n", ProcessorLine(facts.machine).c_str());
    LogMessage(kLogInfo, "%s\n", OperatingSystemLine(facts).c_str());
    return 1;
}

BOOL32 ReportOperatingSystem() { return ReportOperatingSystem(ReadMachineFacts()); }

void ReportProcessorAndMemory(const MachineFacts& facts) {
    const char* type = nullptr;
    switch (ProcessorArchitecture(facts.machine)) {
        case kProcessorArchitectureIntel: type = "Intel"; break;
        case kProcessorArchitectureIa64: type = "IA64"; break;
        case kProcessorArchitectureAmd64: type = "AMD64"; break;
        case kProcessorArchitectureUnknown: type = "Unknow"; break;
    }
    LogMessage(kLogInfo, "CPU TYPE:%s\n", type ? type : "(null)");
    g_ProcessorCount = facts.processorCount;
    LogMessage(kLogInfo, "NumberOfProcessors=%d\n", g_ProcessorCount);

    int load = 0;
    if (facts.totalPhysical > 0 && facts.availablePhysical <= facts.totalPhysical) {
        load = static_cast<int>((facts.totalPhysical - facts.availablePhysical) * 100 /
                                facts.totalPhysical);
    }
    LogMessage(kLogInfo, "MemoryStatus:\n");
    LogMessage(kLogInfo, "%d percent of memory is in use.\n", load);
    LogMessage(kLogInfo, "%dM bytes total of physical memory.\n", Megabytes(facts.totalPhysical));
    LogMessage(kLogInfo, "%dM bytes free of physical memory.\n",
               Megabytes(facts.availablePhysical));
    LogMessage(kLogInfo, "%dM bytes total of virtual memory.\n", Megabytes(facts.totalVirtual));
    LogMessage(kLogInfo, "%dM bytes free  of virtual memory.\n",
               Megabytes(facts.availableVirtual));
}

void ReportProcessorAndMemory() { ReportProcessorAndMemory(ReadMachineFacts()); }

bool IsPlayerVersionAcceptable(uint32_t version) { return version >= 0x000B0000u; }

void CheckFlashPlayer() {
    // The player is linked into this library: the file that implements it is the one holding
    // this function.
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&CheckFlashPlayer), &info) && info.dli_fname) {
        char resolved[PATH_MAX];
        const char* path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        CopyBounded(g_FlashModulePath, FromUtf8(path));
    }
    if (IsPlayerVersionAcceptable(flash::kPlayerVersion)) return;

    const char* text =
        "The old version of Adobe Flash Player installed, please update to the latest version.";
    LogMessage(kLogError, "%s\n", text);
    std::fprintf(stderr, "%s\n", text);
    pid_t child;
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(kPlayerDownloadPage),
                          nullptr};
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
        int status;
        ::waitpid(child, &status, 0);
    }
    std::exit(-1);
}

int32_t BrowserEmulationFor(const std::string& version) {
    size_t digits = 0;
    while (digits < version.size() && digits < 9 && version[digits] >= '0' &&
           version[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) return 7000;
    int n = std::atoi(version.substr(0, digits).c_str());
    switch (n) {
        case 8: return 8888;
        case 9: return 9999;
        case 10: return 10001;
        default: return n > INT32_MAX / 1000 ? 7000 : n * 1000;
    }
}

void SetWebEngineVersion(const std::string& version) { g_WebEngineVersion = version; }

void ReadBrowserVersion() {
    // Only the application's embedded web engine has a version to report; without one the
    // level keeps its initial value.
    if (!g_WebEngineVersion.empty()) g_BrowserEmulation = BrowserEmulationFor(g_WebEngineVersion);
}

void SetBrowserEmulation() {
    // The embedded web engine has no emulation levels to select; nothing to store.
}

int LogBrowserVersion() {
    if (!g_WebEngineVersion.empty())
        LogMessage(kLogInfo, "InternetExplorer:%s\n", g_WebEngineVersion.c_str());
    return 0;
}

extern "C" int InitEnvironment() {
    OpenLog();
    MachineFacts facts = ReadMachineFacts();
    ReportOperatingSystem(facts);
    ReportProcessorAndMemory(facts);
    CheckFlashPlayer();
    ReadBrowserVersion();
    SetBrowserEmulation();
    return LogBrowserVersion();
}

// Whether the system has what the full picture adjustments need. Every kernel that passed the
// start-up check does: the adjustments are our own code, not the system's.
extern "C" BOOL32 IsVistaOrLater() { return g_SupportedSystem ? 1 : 0; }

extern "C" int GetProcessorCount() { return g_ProcessorCount; }

}  // namespace mervane
