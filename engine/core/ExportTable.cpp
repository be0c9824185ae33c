// The ordinal table, the engine's only exported symbol. Ordinals are the contract with the
// application and the command line; an ordinal whose service is not built yet stays null.
// Ordinal 8 UpdateCheck asks the maker's update service on a thread of its own
// (engine/core/UpdateCheck.h); SaveState stops a check still running.
// New ordinals needed by the command line take unassigned numbers and are listed here:
//   70 CreateHostWindow, 71 DestroyHostWindow: windows of the caller (lifecycle, notify, preview
//      host) described by a MervaneHostWindow (mervane/HostWindow.h);
//   72 GetQueueDescriptor, 73 PumpMessages: serving the calling thread's message queue;
//   74 GetCropCursorImage: the picture of the trim editor's crop cursor;
//   75 ConvertPicture, 76 GetPictureSize: picture files for callers without imaging;
//   77 GetRecordingResult: how the last conversion job ended;
//   78 SetPlaybackEnd: pause and report the end at a frame or when the movie stands still;
//   79 GetPublishResult: how the last page generation ended;
//   80 SetImagePaths: grab and poster pictures of this process only (parallel conversions);
//   82 RemoveQueuedMessages: drop queued reports of one kind (the newest position wins);
//   83 PostWindowMessage: input from the preview host to the engine's child window;
//   84 SetInputScript: mouse and keyboard events replayed while recording (the command line's
//      --input);
//   81 ReadSwfActionScript: whether a movie's scripts are ActionScript 3 (not run by the player).
//   85 GetDownloadError: the text of a failed download (engine/web/Download.h);
//   86 FetchWebPage: a page and its frames fetched into a snapshot, for callers without a browser
//      (the command line's scan);
//   87 GetFoundSize: the width and height of a found movie.
// ScanWebPage (52) takes a page snapshot (JSON, described in mervane/Exports.h) instead of a
// browser control.
#include "engine/capture/Job.h"
#include "engine/capture/Recording.h"
#include "engine/core/Environment.h"
#include "engine/core/Records.h"
#include "engine/core/Startup.h"
#include "engine/core/UpdateCheck.h"
#include "engine/imaging/PictureFiles.h"
#include "engine/imaging/Encoders.h"
#include "engine/platform/HostWindows.h"
#include "engine/player/InputReplay.h"
#include "engine/player/PlayerThread.h"
#include "engine/player/PreviewRenderer.h"
#include "engine/player/VirtualClock.h"
#include "engine/publish/PageGenerator.h"
#include "engine/publish/Templates.h"
#include "engine/sources/SwfReader.h"
#include "engine/web/Download.h"
#include "engine/web/DownloadList.h"
#include "engine/web/PageFetch.h"
#include "engine/web/WebScan.h"
#include "mervane/Exports.h"

namespace {

template <typename F>
MervaneFunction Entry(F* function) {
    return reinterpret_cast<MervaneFunction>(function);
}

}  // namespace

using namespace mervane;

extern "C" __attribute__((visibility("default")))
const MervaneFunction g_MervaneOrdinals[kMervaneOrdinalCount] = {
    nullptr,                     // 0
    Entry(&RegisterInstance),    // 1
    Entry(&InitEnvironment),     // 2
    Entry(&SetMainWindow),       // 3
    nullptr,                     // 4
    nullptr,                     // 5
    nullptr,                     // 6
    nullptr,                     // 7
    Entry(&UpdateCheck),         // 8
    Entry(&Nop),                 // 9
    Entry(&IsVistaOrLater),      // 10
    Entry(&InitPaths),           // 11
    Entry(&InitEngine),          // 12
    Entry(&SaveState),           // 13
    Entry(&CreateTask),          // 14
    Entry(&StartPlayer),         // 15
    Entry(&UpdateHistoryTitle),  // 16
    Entry(&GetOutputFolder),  // 17
    Entry(&Play),                // 18
    Entry(&Pause),               // 19
    Entry(&Seek),                // 20
    Entry(&GrabFrame),           // 21
    Entry(&ResizePreview),       // 22
    Entry(&NoOpCallback),        // 23
    Entry(&SendPlayerMessage),   // 24
    Entry(&BeginTrimEdit),       // 25
    Entry(&EndTrimEdit),         // 26
    Entry(&StopPlayer),          // 27
    Entry(&StartRecording),  // 28
    Entry(&SetMute),             // 29
    Entry(&SetFullSpeed),        // 30
    nullptr,                     // 31
    Entry(&GetSettings),         // 32
    Entry(&SaveSettings),        // 33
    Entry(&BeginSeekDrag),       // 34
    Entry(&EndSeekDrag),         // 35
    Entry(&RedrawPreview),       // 36
    Entry(&TrimChanged),         // 37
    Entry(&BeginWatermarkEdit),  // 38
    Entry(&EndWatermarkEdit),    // 39
    Entry(&RedrawPreview),       // 40
    Entry(&WatermarkChanged),    // 41
    Entry(&CheckRecordSizes),    // 42
    Entry(&GetImageEncoder),     // 43
    Entry(&GetPicturesFolder),   // 44
    Entry(&GetGrabImagePath),    // 45
    Entry(&GetPosterImagePath),  // 46
    Entry(&GetProcessorCount),   // 47
    Entry(&GetTemplateCount),    // 48
    Entry(&GetTemplate),         // 49
    Entry(&PublishPage),         // 50
    Entry(&GetHistoryEntry),     // 51
    Entry(&ScanWebPage),          // 52
    Entry(&WriteDownloadList),    // 53
    Entry(&GetFoundCount),        // 54
    Entry(&GetFoundUrl),          // 55
    Entry(&GetDownloadTempPath),  // 56
    Entry(&DownloadFile),         // 57
    Entry(&ReadSwfInfo),         // 58
    nullptr,                     // 59
    Entry(&HasPendingEncodes),  // 60
    Entry(&StartEncoding),  // 61
    Entry(&GetEncodingStatus),  // 62
    Entry(&EncoderPassDone),  // 63
    nullptr,                     // 64
    nullptr,                     // 65
    nullptr,                     // 66
    nullptr,                     // 67
    nullptr,                     // 68
    nullptr,                     // 69
    Entry(&CreateHostWindow),    // 70
    Entry(&DestroyHostWindow),   // 71
    Entry(&GetQueueDescriptor),  // 72
    Entry(&PumpMessages),        // 73
    Entry(&GetCropCursorImage),  // 74
    Entry(&ConvertPicture),      // 75
    Entry(&GetPictureSize),      // 76
    Entry(&GetRecordingResult),  // 77
    Entry(&SetPlaybackEnd),  // 78
    Entry(&GetPublishResult),    // 79
    Entry(&SetImagePaths),       // 80
    Entry(&ReadSwfActionScript),  // 81
    Entry(&RemoveQueuedMessages),  // 82
    Entry(&PostWindowMessage),   // 83
    Entry(&SetInputScript),      // 84
    Entry(&GetDownloadError),     // 85
    Entry(&FetchWebPage),         // 86
    Entry(&GetFoundSize),         // 87
    nullptr,                     // 88
    nullptr,                     // 89
    nullptr,                     // 90
    nullptr,                     // 91
    nullptr,                     // 92
    nullptr,                     // 93
    nullptr,                     // 94
    nullptr,                     // 95
    nullptr,                     // 96
    nullptr,                     // 97
    nullptr,                     // 98
    Entry(&CancelRecording),  // 99
};
