#include "engine/core/Environment.h"

#include <gtest/gtest.h>

#include "engine/core/WideString.h"
#include "flash/control/PlayerVersion.h"
#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

using testing_support::IsolatedHome;
using testing_support::RunLogged;

TEST(Environment, ProcessorLineByMachine) {
    struct {
        const char* machine;
        const char* line;
    } cases[] = {{"x86_64", "Processor=X8664 Architecture=AMD64 "},
                 {"i686", "Processor=PENTIUM Architecture=INTEL "},
                 {"i386", "Processor=386 Architecture=INTEL "},
                 {"i486", "Processor=486 Architecture=INTEL "},
                 {"ia64", "Processor=IA64 Architecture=IA64 "},
                 {"aarch64", "UNKNOWN(12) "},
                 {"riscv64", "UNKNOWN(65535) "}};
    for (const auto& c : cases) EXPECT_EQ(ProcessorLine(c.machine), c.line) << c.machine;
}

MachineFacts SampleFacts() {
    MachineFacts facts;
    facts.machine = "x86_64";
    facts.kernelRelease = "6.1.0-18-amd64";
    facts.kernelVersion = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)";
    facts.osName = "Debian GNU/Linux 12 (bookworm)";
    facts.processorCount = 8;
    facts.totalPhysical = 16ull << 30;
    facts.availablePhysical = 12ull << 30;
    facts.totalVirtual = 0x7FFFFFFFF000ull;
    facts.availableVirtual = 0x7FFFFFFFF000ull - (100ull << 20);
    return facts;
}

TEST(Environment, OperatingSystemLineShape) {
    EXPECT_EQ(OperatingSystemLine(SampleFacts()),
              "Debian GNU/Linux 12 (bookworm), 64-bit Linux 6.1.0-18-amd64 (build 1)");
    MachineFacts bare;
    bare.machine = "i686";
    EXPECT_EQ(OperatingSystemLine(bare), "Linux, 32-bit (build 0)");
    MachineFacts longName = SampleFacts();
    longName.osName = std::string(400, 'n');
    EXPECT_EQ(OperatingSystemLine(longName).size(), 255u);
}

TEST(Environment, ReportLinesAndStoredValues) {
    IsolatedHome home;
    int code = -1;
    std::string log = RunLogged(
        home,
        [] {
            MachineFacts facts = SampleFacts();
            if (ReportOperatingSystem(facts) != 1 || g_OsMajorVersion != 6 ||
                IsVistaOrLater() != 1)
                std::_Exit(10);
            ReportProcessorAndMemory(facts);
            if (GetProcessorCount() != 8) std::_Exit(11);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log,
              "     Processor=X8664 Architecture=AMD64 \n"
              "     Debian GNU/Linux 12 (bookworm), 64-bit Linux 6.1.0-18-amd64 (build 1)\n"
              "     CPU TYPE:AMD64\n"
              "     NumberOfProcessors=8\n"
              "     MemoryStatus:\n"
              "     25 percent of memory is in use.\n"
              "     16384M bytes total of physical memory.\n"
              "     12288M bytes free of physical memory.\n"
              "     134217727M bytes total of virtual memory.\n"
              "     134217627M bytes free  of virtual memory.\n");
}

TEST(Environment, TooOldKernelGetsOneErrorLine) {
    IsolatedHome home;
    int code = 0;
    std::string log = RunLogged(
        home,
        [] {
            MachineFacts facts = SampleFacts();
            facts.kernelRelease = "3.10.0";
            if (ReportOperatingSystem(facts) != 0) std::_Exit(10);
            if (IsVistaOrLater() != 0) std::_Exit(11);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, " *** Error System Version=3.10 !\n");
}

TEST(Environment, EveryKernelThatStartsHasTheFullAdjustments) {
    // The effects dialog is offered on every supported kernel, 5.x ones included.
    const struct {
        const char* release;
        int expected;
    } cases[] = {{"3.10.0", 0}, {"3.17.0", 1}, {"5.15.0-91-generic", 1}, {"6.1.0-18-amd64", 1}};
    for (const auto& c : cases) {
        IsolatedHome home;
        int code = -1;
        RunLogged(
            home,
            [&c] {
                MachineFacts facts = SampleFacts();
                facts.kernelRelease = c.release;
                ReportOperatingSystem(facts);
                std::_Exit(IsVistaOrLater() == c.expected ? 0 : 10);
            },
            &code);
        EXPECT_EQ(code, 0) << c.release;
    }
}

TEST(Environment, CpuTypeNames) {
    IsolatedHome home;
    std::string log = RunLogged(home, [] {
        for (const char* machine : {"i686", "ia64", "riscv64", "aarch64"}) {
            MachineFacts facts = SampleFacts();
            facts.machine = machine;
            ReportProcessorAndMemory(facts);
        }
    });
    EXPECT_NE(log.find("CPU TYPE:Intel\n"), std::string::npos);
    EXPECT_NE(log.find("CPU TYPE:IA64\n"), std::string::npos);
    EXPECT_NE(log.find("CPU TYPE:Unknow\n"), std::string::npos);
    EXPECT_NE(log.find("CPU TYPE:(null)\n"), std::string::npos);
}

TEST(Environment, PlayerVersionCheck) {
    EXPECT_FALSE(IsPlayerVersionAcceptable(0x000AFFFF));
    EXPECT_TRUE(IsPlayerVersionAcceptable(0x000B0000));
    EXPECT_TRUE(IsPlayerVersionAcceptable(flash::kPlayerVersion));
    // Our player passes, and its file is found.
    CheckFlashPlayer();
    std::string module = ToUtf8(View(g_FlashModulePath));
    EXPECT_FALSE(module.empty());
    EXPECT_EQ(module[0], '/');
}

TEST(Environment, BrowserEmulationFromTheVersionText) {
    struct {
        const char* version;
        int32_t level;
    } cases[] = {{"8.0.6001", 8888}, {"9.0", 9999},  {"10.0.9200", 10001}, {"7.0", 7000},
                 {"11.0", 11000},    {"118", 118000}, {"", 7000},          {"beta", 7000}};
    for (const auto& c : cases) EXPECT_EQ(BrowserEmulationFor(c.version), c.level) << c.version;
}

TEST(Environment, WebEngineVersionIsLoggedWhenKnown) {
    IsolatedHome home;
    int code = -1;
    std::string log = RunLogged(
        home,
        [] {
            LogBrowserVersion();  // nothing known yet
            SetWebEngineVersion("9.1 (Qt WebEngine)");
            ReadBrowserVersion();
            if (g_BrowserEmulation != 9999) std::_Exit(10);
            LogBrowserVersion();
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, "     InternetExplorer:9.1 (Qt WebEngine)\n");
}

}  // namespace
}  // namespace mervane
