// The ordinal table as callers see it, through the shared library.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "mervane/Exports.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ExportTable, OfferedOrdinalsAreBoundAndTheRestNull) {
    const std::set<int> offered = {
        kOrdRegisterInstance, kOrdInitEnvironment, kOrdSetMainWindow, kOrdNop, kOrdIsVistaOrLater,
        kOrdInitPaths, kOrdInitEngine, kOrdSaveState, kOrdCreateTask, kOrdUpdateHistoryTitle,
        kOrdNoOpCallback, kOrdGetSettings, kOrdSaveSettings, kOrdCheckRecordSizes,
        kOrdGetGrabImagePath, kOrdGetPosterImagePath, kOrdGetProcessorCount, kOrdGetHistoryEntry,
        kOrdReadSwfInfo, kOrdSetMute, kOrdSetFullSpeed, kOrdGetImageEncoder, kOrdGetPicturesFolder,
        // The player and its preview.
        kOrdStartPlayer, kOrdPlay, kOrdPause, kOrdSeek, kOrdGrabFrame, kOrdResizePreview,
        kOrdSendPlayerMessage, kOrdBeginTrimEdit, kOrdEndTrimEdit, kOrdStopPlayer,
        kOrdBeginSeekDrag, kOrdEndSeekDrag, kOrdRedrawPreview, kOrdTrimChanged,
        kOrdBeginWatermarkEdit, kOrdEndWatermarkEdit, kOrdRedrawPreview2, kOrdWatermarkChanged,
        // For callers without a toolkit or imaging of their own.
        kOrdCreateHostWindow, kOrdDestroyHostWindow, kOrdGetQueueDescriptor, kOrdPumpMessages,
        kOrdGetCropCursorImage, kOrdConvertPicture, kOrdGetPictureSize,
        kOrdRemoveQueuedMessages, kOrdPostWindowMessage,
        // Recording and encoding.
        kOrdGetOutputFolder, kOrdStartRecording, kOrdHasPendingEncodes, kOrdStartEncoding,
        kOrdGetEncodingStatus, kOrdEncoderPassDone, kOrdCancelRecording, kOrdGetRecordingResult,
        kOrdSetPlaybackEnd, kOrdSetInputScript,
        // Publishing.
        kOrdGetTemplateCount, kOrdGetTemplate, kOrdPublishPage, kOrdGetPublishResult,
        kOrdSetImagePaths,
        // What the header reader says beyond the record.
        kOrdReadSwfActionScript,
        // The update check.
        kOrdUpdateCheck,
        // Web page scan and download.
        kOrdScanWebPage, kOrdWriteDownloadList, kOrdGetFoundCount, kOrdGetFoundUrl,
        kOrdGetFoundSize, kOrdGetDownloadTempPath, kOrdDownloadFile, kOrdGetDownloadError,
        kOrdFetchWebPage};
    for (int ordinal = 0; ordinal < kMervaneOrdinalCount; ++ordinal) {
        EXPECT_EQ(g_MervaneOrdinals[ordinal] != nullptr, offered.count(ordinal) == 1) << ordinal;
    }
}

TEST(ExportTable, RedrawIsOneFunctionUnderTwoOrdinals) {
    EXPECT_EQ(g_MervaneOrdinals[kOrdRedrawPreview], g_MervaneOrdinals[kOrdRedrawPreview2]);
}

template <typename Function>
Function Bound(int ordinal) {
    return reinterpret_cast<Function>(g_MervaneOrdinals[ordinal]);
}

// Paths under the temporary folder are ASCII.
std::string Narrow(const char16_t* text) {
    std::string narrow;
    for (; *text; ++text) narrow += static_cast<char>(*text);
    return narrow;
}

TEST(ExportTable, PlayerCommandsWithoutAPlayerDoNothing) {
    testing_support::IsolatedHome home;
    ASSERT_EQ(Bound<PFN_InitPaths>(kOrdInitPaths)(), 0);
    const std::string grabPath = Narrow(Bound<PFN_GetGrabImagePath>(kOrdGetGrabImagePath)());
    ASSERT_EQ(grabPath.rfind(home.Path(), 0), 0u) << grabPath;
    const Settings* settings = Bound<PFN_GetSettings>(kOrdGetSettings)();
    const Settings settingsBefore = *settings;
    const int queue = Bound<PFN_GetQueueDescriptor>(kOrdGetQueueDescriptor)();
    ASSERT_GE(queue, 0);

    for (int ordinal :
         {kOrdPlay, kOrdPause, kOrdGrabFrame, kOrdResizePreview, kOrdBeginTrimEdit, kOrdEndTrimEdit,
          kOrdBeginSeekDrag, kOrdEndSeekDrag, kOrdRedrawPreview, kOrdTrimChanged,
          kOrdBeginWatermarkEdit, kOrdEndWatermarkEdit, kOrdWatermarkChanged}) {
        EXPECT_EQ(Bound<PFN_PlayerCommand>(ordinal)(), 0) << ordinal;
    }
    EXPECT_EQ(Bound<PFN_Seek>(kOrdSeek)(5), 0);
    EXPECT_EQ(Bound<PFN_SendPlayerMessage>(kOrdSendPlayerMessage)(1128, 0, 0), 0);

    // Nothing was posted to the calling thread, no grab picture was written, and the settings
    // are as they were.
    pollfd pending{queue, POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(grabPath));
    EXPECT_EQ(std::memcmp(&settingsBefore, settings, sizeof(Settings)), 0);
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
