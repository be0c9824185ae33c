// The application's view of the engine: every export it calls, bound by ordinal once at start-up
// through the engine's one loader (mervane/Bind.h). A missing entry stops the program with a
// message box before any window opens.
#pragma once

#include "mervane/Bind.h"
#include "mervane/EncoderBlocks.h"
#include "mervane/Messages.h"

namespace app {

// The single list of exports: each entry names one field of LowInterface and its function pointer
// type. It is expanded twice, once here to declare the fields and once in BindEngine to bind them,
// so an export added here is declared and bound together, and needs a matching kOrd constant for
// the bind to compile. Several commands share PFN_PlayerCommand and differ only in ordinal.
// Binding follows this order, and the first entry the engine lacks ends the process.
#define REELWRIGHT_ENGINE_EXPORTS(X)                                             \
    X(RegisterInstance, PFN_RegisterInstance)                                    \
    X(InitEnvironment, PFN_InitEnvironment)                                      \
    X(SetMainWindow, PFN_SetMainWindow)                                          \
    X(UpdateCheck, PFN_UpdateCheck)                                              \
    X(InitPaths, PFN_InitPaths)                                                  \
    X(InitEngine, PFN_InitEngine)                                                \
    X(SaveState, PFN_SaveState)                                                  \
    X(CreateTask, PFN_CreateTask)                                                \
    X(StartPlayer, PFN_StartPlayer)                                              \
    X(UpdateHistoryTitle, PFN_UpdateHistoryTitle)                                \
    X(GetOutputFolder, PFN_GetOutputFolder)                                      \
    X(Play, PFN_Play)                                                            \
    X(Pause, PFN_Pause)                                                          \
    X(Seek, PFN_Seek)                                                            \
    X(GrabFrame, PFN_GrabFrame)                                                  \
    X(IsVistaOrLater, PFN_IsVistaOrLater)                                        \
    X(BeginTrimEdit, PFN_PlayerCommand)                                          \
    X(EndTrimEdit, PFN_PlayerCommand)                                            \
    X(TrimChanged, PFN_PlayerCommand)                                            \
    X(GetImageEncoder, PFN_GetImageEncoder)                                      \
    X(GetPicturesFolder, PFN_GetPicturesFolder)                                  \
    X(ConvertPicture, PFN_ConvertPicture)                                        \
    X(SetImagePaths, PFN_SetImagePaths)                                          \
    X(ResizePreview, PFN_PlayerCommand)                                          \
    X(SendPlayerMessage, PFN_SendPlayerMessage)                                  \
    X(StopPlayer, PFN_StopPlayer)                                                \
    X(StartRecording, PFN_StartRecording)                                        \
    X(SetMute, PFN_SetMute)                                                      \
    X(SetFullSpeed, PFN_SetFullSpeed)                                            \
    X(GetSettings, PFN_GetSettings)                                              \
    X(SaveSettings, PFN_SaveSettings)                                            \
    X(BeginSeekDrag, PFN_PlayerCommand)                                          \
    X(EndSeekDrag, PFN_PlayerCommand)                                            \
    X(RedrawPreview, PFN_PlayerCommand)                                          \
    X(BeginWatermarkEdit, PFN_PlayerCommand)                                     \
    X(EndWatermarkEdit, PFN_PlayerCommand)                                       \
    X(WatermarkChanged, PFN_WatermarkChanged)                                    \
    X(GetPictureSize, PFN_GetPictureSize)                                        \
    X(CheckRecordSizes, PFN_CheckRecordSizes)                                    \
    X(GetGrabImagePath, PFN_GetGrabImagePath)                                    \
    X(GetPosterImagePath, PFN_GetPosterImagePath)                                \
    X(GetHistoryEntry, PFN_GetHistoryEntry)                                      \
    X(ReadSwfInfo, PFN_ReadSwfInfo)                                              \
    X(ReadSwfActionScript, PFN_ReadSwfActionScript)                              \
    X(HasPendingEncodes, PFN_HasPendingEncodes)                                  \
    X(StartEncoding, PFN_StartEncoding)                                          \
    X(GetEncodingStatus, PFN_GetEncodingStatus)                                  \
    X(EncoderPassDone, PFN_EncoderPassDone)                                      \
    X(CancelRecording, PFN_CancelRecording)                                      \
    X(GetRecordingResult, PFN_GetRecordingResult)                                \
    X(GetTemplateCount, PFN_GetTemplateCount)                                    \
    X(GetTemplate, PFN_GetTemplate)                                              \
    X(PublishPage, PFN_PublishPage)                                              \
    X(GetPublishResult, PFN_GetPublishResult)                                    \
    X(CreateHostWindow, PFN_CreateHostWindow)                                    \
    X(DestroyHostWindow, PFN_DestroyHostWindow)                                  \
    X(GetQueueDescriptor, PFN_GetQueueDescriptor)                                \
    X(PumpMessages, PFN_PumpMessages)                                            \
    X(RemoveQueuedMessages, PFN_RemoveQueuedMessages)                            \
    X(PostWindowMessage, PFN_PostWindowMessage)                                  \
    X(GetCropCursorImage, PFN_GetCropCursorImage)                                \
    X(ScanWebPage, PFN_ScanWebPage)                                              \
    X(WriteDownloadList, PFN_WriteDownloadList)                                  \
    X(GetFoundCount, PFN_GetFoundCount)                                          \
    X(GetFoundUrl, PFN_GetFoundUrl)                                              \
    X(GetFoundSize, PFN_GetFoundSize)                                            \
    X(GetDownloadTempPath, PFN_GetDownloadTempPath)                              \
    X(DownloadFile, PFN_DownloadFile)                                            \
    X(GetDownloadError, PFN_GetDownloadError)                                    \
    X(FetchWebPage, PFN_FetchWebPage)

// One function pointer per entry of the list, all null until BindEngine fills them; any call
// before that goes through a null pointer, so every window that uses the engine must be created
// after the bind.
struct LowInterface {
// Each field defaults to null; BindEngine either sets it or ends the process, so after a finished
// bind none is left null.
#define REELWRIGHT_DECLARE_EXPORT(name, type) type name = nullptr;
    // The fields follow the order of the list.
    REELWRIGHT_ENGINE_EXPORTS(REELWRIGHT_DECLARE_EXPORT)
#undef REELWRIGHT_DECLARE_EXPORT
};

// Binds every export above. A missing one shows a message box and ends the process.
void BindEngine();

// The bound exports; valid after BindEngine.
const LowInterface& Low();

}  // namespace app
