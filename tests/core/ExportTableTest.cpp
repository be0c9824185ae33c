// The ordinal table as callers see it, through the shared library.
#include <gtest/gtest.h>

#include <set>

#include "mervane/Exports.h"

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
        // Recording and encoding.
        kOrdGetOutputFolder, kOrdStartRecording, kOrdHasPendingEncodes, kOrdStartEncoding,
        kOrdGetEncodingStatus, kOrdEncoderPassDone, kOrdCancelRecording, kOrdGetRecordingResult,
        kOrdSetPlaybackEnd,
        // Publishing.
        kOrdGetTemplateCount, kOrdGetTemplate, kOrdPublishPage, kOrdGetPublishResult,
        kOrdSetImagePaths};
    for (int ordinal = 0; ordinal < kMervaneOrdinalCount; ++ordinal) {
        EXPECT_EQ(g_MervaneOrdinals[ordinal] != nullptr, offered.count(ordinal) == 1) << ordinal;
    }
}

TEST(ExportTable, RedrawIsOneFunctionUnderTwoOrdinals) {
    EXPECT_EQ(g_MervaneOrdinals[kOrdRedrawPreview], g_MervaneOrdinals[kOrdRedrawPreview2]);
}

TEST(ExportTable, PlayerCommandsWithoutAPlayerDoNothing) {
    for (int ordinal :
         {kOrdPlay, kOrdPause, kOrdGrabFrame, kOrdResizePreview, kOrdBeginTrimEdit, kOrdEndTrimEdit,
          kOrdBeginSeekDrag, kOrdEndSeekDrag, kOrdRedrawPreview, kOrdTrimChanged,
          kOrdBeginWatermarkEdit, kOrdEndWatermarkEdit, kOrdWatermarkChanged}) {
        EXPECT_EQ(reinterpret_cast<PFN_PlayerCommand>(g_MervaneOrdinals[ordinal])(), 0) << ordinal;
    }
    EXPECT_EQ(reinterpret_cast<PFN_Seek>(g_MervaneOrdinals[kOrdSeek])(5), 0);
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
