// The ordinal table as callers see it, through the shared library.
#include <gtest/gtest.h>

#include <set>

#include "mervane/Exports.h"

namespace {

TEST(ExportTable, OfferedOrdinalsAreBoundAndTheRestNull) {
    const std::set<int> offered = {
        kOrdRegisterInstance, kOrdInitEnvironment, kOrdSetMainWindow,    kOrdNop,
        kOrdIsVistaOrLater,   kOrdInitPaths,       kOrdInitEngine,       kOrdSaveState,
        kOrdCreateTask,       kOrdUpdateHistoryTitle, kOrdNoOpCallback,  kOrdGetSettings,
        kOrdSaveSettings,     kOrdCheckRecordSizes, kOrdGetGrabImagePath, kOrdGetPosterImagePath,
        kOrdGetProcessorCount, kOrdGetHistoryEntry, kOrdReadSwfInfo,     kOrdSetMute,
        kOrdSetFullSpeed,     kOrdGetImageEncoder, kOrdGetPicturesFolder};
    for (int ordinal = 0; ordinal < kMervaneOrdinalCount; ++ordinal) {
        EXPECT_EQ(g_MervaneOrdinals[ordinal] != nullptr, offered.count(ordinal) == 1) << ordinal;
    }
}

TEST(ExportTable, RecordPointersAreStable) {
    auto getSettings = reinterpret_cast<PFN_GetSettings>(g_MervaneOrdinals[kOrdGetSettings]);
    auto getEntry = reinterpret_cast<PFN_GetHistoryEntry>(g_MervaneOrdinals[kOrdGetHistoryEntry]);
    ASSERT_TRUE(getSettings && getEntry);
    EXPECT_EQ(getSettings(), getSettings());
    EXPECT_EQ(reinterpret_cast<char*>(getEntry(1)) - reinterpret_cast<char*>(getEntry(0)), 1032);
    auto noOp = reinterpret_cast<PFN_NoOpCallback>(g_MervaneOrdinals[kOrdNoOpCallback]);
    EXPECT_EQ(noOp(), 0);
}

}  // namespace
