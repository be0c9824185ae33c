// The import table: its slots, calls that follow a rewritten slot, and the platform's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "flash/control/Imports.h"

namespace {

using namespace flash;

TEST(Imports, TableListsEveryPlatformFunctionByModule) {
    // Entries are compared position by position, so the table's order is part of what is checked,
    // and every slot must start filled.
    const std::pair<const char*, const char*> expected[] = {
        {"WINMM.DLL", "timeGetTime"},        {"WINMM.DLL", "waveOutOpen"},
        {"WINMM.DLL", "waveOutClose"},       {"KERNEL32.DLL", "GetTickCount"},
        {"KERNEL32.DLL", "GetVersion"},      {"KERNEL32.DLL", "GetVersionExA"},
        {"KERNEL32.DLL", "GetVersionExW"},   {"OLE32.DLL", "CoCreateInstance"},
        {"DSOUND.DLL", "DirectSoundCreate"}, {"USER32.DLL", "SetCursor"},
    };
    auto table = ImportTable();
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].module, expected[i].first);
        EXPECT_STREQ(table[i].function, expected[i].second);
        EXPECT_NE(table[i].address.load(), nullptr);
    }
    // A slot starts out holding the platform's own function of that name.
    EXPECT_EQ(ImportSlotOf(Import::GetTickCount).address.load(),
              reinterpret_cast<ImportFunction>(&platform::GetTickCount));
}

// Replacements for the slots: a clock that always returns 40 and a fixed version number.
uint32_t FakeClock() {
    return 40;
}
uint32_t FakeVersion() {
    return 0x1DB10106;
}

TEST(Imports, CallsFollowRewrittenSlotsUntilReset) {
    // A host patches by finding the slot that holds the real function under the module's name.
    for (auto& slot : ImportTable()) {
        // Matches on module name and current address, so only the WINMM.DLL slot still holding
        // platform::timeGetTime is rewritten.
        if (std::strcmp(slot.module, "WINMM.DLL") == 0 &&
            slot.address.load() == reinterpret_cast<ImportFunction>(&platform::timeGetTime)) {
            slot.address.store(reinterpret_cast<ImportFunction>(&FakeClock));
        }
    }
    ImportSlotOf(Import::GetVersion).address.store(reinterpret_cast<ImportFunction>(&FakeVersion));
    // The imports:: calls go through the slots, so they return the rewritten values, while
    // GetTickCount, whose slot was left alone, still gives a real reading.
    EXPECT_EQ(imports::timeGetTime(), 40u);
    EXPECT_EQ(imports::GetVersion(), 0x1DB10106u);
    EXPECT_NE(imports::GetTickCount(), 40u) << "other slots are untouched";

    // After the reset, the timeGetTime slot holds platform::timeGetTime again.
    ResetImportTable();
    EXPECT_EQ(ImportSlotOf(Import::TimeGetTime).address.load(),
              reinterpret_cast<ImportFunction>(&platform::timeGetTime));
}

// Reads CLOCK_MONOTONIC in milliseconds, truncated to 32 bits so it wraps the same way as the
// clocks under test.
uint32_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

TEST(Imports, ClocksReadTheMonotonicClockInMilliseconds) {
    // Both clocks lie between two readings of the monotonic clock taken around them (in 32-bit
    // arithmetic, so a wrap between the readings counts right).
    const uint32_t before = MonotonicMilliseconds();
    const uint32_t time = imports::timeGetTime();
    const uint32_t ticks = imports::GetTickCount();
    const uint32_t after = MonotonicMilliseconds();
    // Unsigned differences stay right across a wrap: with before at 0xFFFFFFF0 and time at 5, time
    // - before is 21. GetTickCount is read after timeGetTime, so it must not be earlier.
    EXPECT_LE(time - before, after - before);
    EXPECT_LE(ticks - time, after - time);
}

TEST(Imports, PlatformAnswers) {
    OsVersionInfoW info{};
    // size starts at 1, and GetVersionExW rewrites it to the structure's real size.
    info.size = 1;
    EXPECT_EQ(imports::GetVersionExW(&info), 1);
    EXPECT_EQ(info.size, sizeof(OsVersionInfoW));
    EXPECT_EQ(info.platformId, 2u);
    // The low byte of GetVersion equals the major version GetVersionExW reports.
    EXPECT_EQ(imports::GetVersion() & 0xFF, info.majorVersion);

    // device and object start non-null, so the test can see the failing calls clear them.
    WaveOutHandle device = reinterpret_cast<WaveOutHandle>(1);
    EXPECT_EQ(imports::waveOutOpen(&device, 0, nullptr, 0, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    void* object = &info;
    EXPECT_EQ(imports::CoCreateInstance(IID_IUnknown, nullptr, 1, IID_IUnknown, &object),
              kClassNotRegistered);
    EXPECT_EQ(object, nullptr);
    IUnknown* sound = nullptr;
    // No sound device exists: DirectSoundCreate returns DSERR_NODRIVER, and SetCursor returns
    // nullptr.
    EXPECT_EQ(imports::DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(imports::SetCursor(nullptr), nullptr);
}

}  // namespace
