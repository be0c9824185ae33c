// The engine's one exported symbol: its ordinal table. Callers bind every function by number;
// an entry is null when the engine does not offer that ordinal.
#pragma once

#include <cstdint>

#include "mervane/Handles.h"
#include "mervane/HostWindow.h"
#include "mervane/Records.h"

extern "C" {

typedef void (*MervaneFunction)();

inline constexpr int kMervaneOrdinalCount = 100;

// Index = ordinal. Null where unassigned or not (yet) offered.
extern __attribute__((visibility("default")))
const MervaneFunction g_MervaneOrdinals[kMervaneOrdinalCount];

// Ordinals. Numbers are part of the contract with the application; never renumber.
enum MervaneOrdinal : int {
    kOrdRegisterInstance = 1,
    kOrdInitEnvironment = 2,
    kOrdSetMainWindow = 3,
    kOrdUpdateCheck = 8,
    kOrdNop = 9,
    kOrdIsVistaOrLater = 10,
    kOrdInitPaths = 11,
    kOrdInitEngine = 12,
    kOrdSaveState = 13,
    kOrdCreateTask = 14,
    kOrdStartPlayer = 15,
    kOrdUpdateHistoryTitle = 16,
    kOrdGetOutputFolder = 17,
    kOrdPlay = 18,
    kOrdPause = 19,
    kOrdSeek = 20,
    kOrdGrabFrame = 21,
    kOrdResizePreview = 22,
    kOrdNoOpCallback = 23,
    kOrdSendPlayerMessage = 24,
    kOrdBeginTrimEdit = 25,
    kOrdEndTrimEdit = 26,
    kOrdStopPlayer = 27,
    kOrdStartRecording = 28,
    kOrdSetMute = 29,
    kOrdSetFullSpeed = 30,
    kOrdGetSettings = 32,
    kOrdSaveSettings = 33,
    kOrdBeginSeekDrag = 34,
    kOrdEndSeekDrag = 35,
    kOrdRedrawPreview = 36,
    kOrdTrimChanged = 37,
    kOrdBeginWatermarkEdit = 38,
    kOrdEndWatermarkEdit = 39,
    kOrdRedrawPreview2 = 40,
    kOrdWatermarkChanged = 41,
    kOrdCheckRecordSizes = 42,
    kOrdGetImageEncoder = 43,
    kOrdGetPicturesFolder = 44,
    kOrdGetGrabImagePath = 45,
    kOrdGetPosterImagePath = 46,
    kOrdGetProcessorCount = 47,
    kOrdGetTemplateCount = 48,
    kOrdGetTemplate = 49,
    kOrdPublishPage = 50,
    kOrdGetHistoryEntry = 51,
    kOrdScanWebPage = 52,
    kOrdWriteDownloadList = 53,
    kOrdGetFoundCount = 54,
    kOrdGetFoundUrl = 55,
    kOrdGetDownloadTempPath = 56,
    kOrdDownloadFile = 57,
    kOrdReadSwfInfo = 58,
    kOrdHasPendingEncodes = 60,
    kOrdStartEncoding = 61,
    kOrdGetEncodingStatus = 62,
    kOrdEncoderPassDone = 63,
    // Added for callers without a windowing system of their own (the command line, tests) and
    // for the application's host windows.
    kOrdCreateHostWindow = 70,
    kOrdDestroyHostWindow = 71,
    kOrdGetQueueDescriptor = 72,
    kOrdPumpMessages = 73,
    kOrdGetCropCursorImage = 74,
    kOrdConvertPicture = 75,
    kOrdGetPictureSize = 76,
    kOrdGetRecordingResult = 77,
    kOrdSetPlaybackEnd = 78,
    kOrdGetPublishResult = 79,
    kOrdSetImagePaths = 80,
    kOrdReadSwfActionScript = 81,
    kOrdRemoveQueuedMessages = 82,
    kOrdPostWindowMessage = 83,
    kOrdSetInputScript = 84,
    kOrdGetDownloadError = 85,
    kOrdFetchWebPage = 86,
    kOrdGetFoundSize = 87,
    kOrdCancelRecording = 99,
};

// Signatures of the offered ordinals.
typedef int (*PFN_RegisterInstance)(HWND* mainWindow);
typedef int (*PFN_InitEnvironment)();
typedef HWND (*PFN_SetMainWindow)(HWND window);
typedef void (*PFN_Nop)();
// Starts the background update check (at most every three days, never when the settings turn it
// off); its answer is posted to `window` as message 1034. Returns at once.
typedef int32_t (*PFN_UpdateCheck)(HWND window);
typedef BOOL32 (*PFN_IsVistaOrLater)();
typedef int (*PFN_InitPaths)();
typedef int (*PFN_InitEngine)();
typedef int (*PFN_SaveState)();
typedef TaskInfo* (*PFN_CreateTask)(const char16_t* path, const swfinfo* info, HWND lifecycle,
                                    HWND previewHost, HWND notify);
typedef int (*PFN_UpdateHistoryTitle)();
typedef int (*PFN_NoOpCallback)();
typedef Settings* (*PFN_GetSettings)();
typedef int (*PFN_SaveSettings)();
typedef void (*PFN_CheckRecordSizes)(int settingsSize, int taskSize);
typedef const char16_t* (*PFN_GetGrabImagePath)();
typedef const char16_t* (*PFN_GetPosterImagePath)();
typedef int (*PFN_GetProcessorCount)();
typedef HistoryEntry* (*PFN_GetHistoryEntry)(int index);
typedef int (*PFN_ReadSwfInfo)(const char16_t* path, swfinfo* info);
typedef int32_t (*PFN_ReadSwfActionScript)(const char16_t* path);  // 3, 1, or -1: unreadable
typedef const void* (*PFN_GetImageEncoder)(const char16_t* path, uint8_t* encoderId);
typedef int32_t (*PFN_GetPicturesFolder)(char16_t* buffer);
typedef BOOL32 (*PFN_SetMute)(BOOL32 mute);
typedef BOOL32 (*PFN_SetFullSpeed)(BOOL32 fullSpeed);
typedef int (*PFN_StartPlayer)(HWND lifecycle, HWND previewHost, HWND notify);
typedef void (*PFN_StopPlayer)(HWND lifecycle);
typedef int (*PFN_PlayerCommand)();  // Play, Pause, GrabFrame, ResizePreview, 25, 26, 34-41
typedef int (*PFN_Seek)(int frame);
typedef int (*PFN_SendPlayerMessage)(uint32_t message, uintptr_t wParam, intptr_t lParam);
typedef HWND (*PFN_CreateHostWindow)(const MervaneHostWindow* description);
typedef BOOL32 (*PFN_DestroyHostWindow)(HWND window);
typedef int32_t (*PFN_GetQueueDescriptor)();
typedef int32_t (*PFN_PumpMessages)(int32_t timeoutMs);
typedef int32_t (*PFN_RemoveQueuedMessages)(HWND window, uint32_t message, uintptr_t* lastWParam);
typedef BOOL32 (*PFN_PostWindowMessage)(HWND window, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam);
// The input script (UTF-8 path; null or empty forgets it) replayed during the next recordings;
// 0 with the reason in `reason` when it cannot be read.
typedef BOOL32 (*PFN_SetInputScript)(const char* path, char* reason, int32_t capacity);
typedef const uint8_t* (*PFN_GetCropCursorImage)();
typedef int32_t (*PFN_ConvertPicture)(const char16_t* source, const char16_t* target);
typedef BOOL32 (*PFN_GetPictureSize)(const char16_t* path, int32_t* width, int32_t* height);
typedef int (*PFN_Play)();
typedef int32_t (*PFN_StartRecording)(HWND lifecycle, HWND previewHost, HWND task);
typedef const char16_t* (*PFN_GetOutputFolder)();
typedef BOOL32 (*PFN_HasPendingEncodes)();
typedef int32_t (*PFN_StartEncoding)(HWND window);
typedef const void* (*PFN_GetEncodingStatus)();  // the TranscodeControl block (EncoderBlocks.h)
typedef BOOL32 (*PFN_EncoderPassDone)(int32_t value);
typedef int32_t (*PFN_CancelRecording)();
typedef int32_t (*PFN_GetRecordingResult)();
typedef int32_t (*PFN_SetPlaybackEnd)(int32_t stopFrame, uint32_t stillMs);
typedef int32_t (*PFN_GetTemplateCount)();
typedef TemplateInfo* (*PFN_GetTemplate)(int32_t index);
typedef void (*PFN_PublishPage)(BOOL32 generate, char16_t* out);
typedef int32_t (*PFN_GetPublishResult)();
typedef int32_t (*PFN_SetImagePaths)(const char16_t* grab, const char16_t* poster);
// ---- Web page scan and download ----
// ScanWebPage reads a page snapshot: UTF-8 JSON text of one document object
//
//     {"url": "https://example.org/page.html",
//      "html": "<!DOCTYPE html><html>...</html>",
//      "frames": [ {"url": ..., "html": ..., "frames": [...]}, ... ]}
//
// "url" is the address the document was loaded from (a frame made without one, about:blank or
// about:srcdoc, reads its addresses against the document holding it); "html" the document's
// serialized DOM (the application takes it after the page's scripts ran); "frames" (may be left
// out) the documents of the document's frame and inline frame elements, in document order, each
// of the same form, nested as the frames are (at most 200 deep). The engine parses each document
// with an HTML5 parser and collects the Flash movies: object elements of the Flash control's
// class with their "Movie" parameter, embed elements whose src names a .swf file, frames through
// their own documents, and .swf references in the source text. Addresses are read against the
// document's address or its <base href>, made canonical, and listed once; only http and https
// addresses are listed. Returns 0 when movies were found, 1 when none, -1 when the snapshot is
// not of this form (the reason is in the log). The list is sorted by area, largest first.
typedef int32_t (*PFN_ScanWebPage)(const char* snapshot);
// The list page of the found movies ("Download.html" in the temporary folder, UTF-16 with a
// byte-order mark); returns its path.
typedef const char16_t* (*PFN_WriteDownloadList)();
typedef int32_t (*PFN_GetFoundCount)();
// The canonical address of entry index (0-based); an empty text outside 0..count-1. Valid until
// the next ScanWebPage.
typedef const char16_t* (*PFN_GetFoundUrl)(int32_t index);
// Width and height of entry index as the page gives them (0 when unknown); 0 outside the list.
typedef BOOL32 (*PFN_GetFoundSize)(int32_t index, int32_t* width, int32_t* height);
// Deletes the leftover temporary downloads "tarnwick[0].swf" .. "tarnwick[9].swf" in the temporary
// folder, except the movie that is open, and returns the name to download into: index 9, or 8
// when the open movie is index 9.
typedef const char16_t* (*PFN_GetDownloadTempPath)();
// Downloads an http or https address into the file at path on a thread of its own and returns at
// once. While the movie arrives WM_DOWNLOAD_PROGRESS is sent to window (reply 1 to go on, anything
// else cancels); at the end WM_DOWNLOAD_END is posted with a DownloadResult (mervane/Messages.h),
// exactly once for every call with a window. The movie is written beside path and renamed to it
// when complete: a failed or cancelled download leaves nothing new at path. At most 5 redirects,
// at most 512 MB, certificates verified. Returns a non-null token when the download thread
// started (null when window is null or no thread could start: WM_DOWNLOAD_END is then posted
// already).
typedef void* (*PFN_DownloadFile)(HWND window, const char16_t* url, const char16_t* path);
// The outcome of the last download that ended for window: its DownloadResult (-1 when none has),
// with a text for the user in buffer (UTF-8, cut to capacity, empty on success).
typedef int32_t (*PFN_GetDownloadError)(HWND window, char* buffer, int32_t capacity);
// For callers without a browser: fetches the page at an http or https address (no scripts run)
// and, frameLevels (0 or 1) deep, the documents of its frames and inline frames, and returns the
// page snapshot for ScanWebPage (engine storage, valid until the next call). Null on failure, with
// the DownloadResult in *result and a text in error (UTF-8, cut to capacity).
typedef const char* (*PFN_FetchWebPage)(const char* url, int32_t frameLevels, int32_t* result,
                                        char* error, int32_t capacity);
typedef int (*PFN_Pause)();
typedef int (*PFN_GrabFrame)();
typedef int (*PFN_WatermarkChanged)();

}  // extern "C"
