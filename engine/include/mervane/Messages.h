// What the engine tells its caller, and the numbers a caller uses to tell the engine things: the
// window messages it posts or sends to the windows the caller names, the player commands a caller
// may send and the results of a recording job and of a page generation.
// Every number is part of the contract with the application; never renumber.
#pragma once

#include <cstdint>

namespace mervane {

// ---- To the lifecycle window (StartPlayer, CreateTask, StartRecording) ----
// The control is created, the movie loaded and its first picture drawn.
inline constexpr uint32_t WM_PLAYER_STARTED = 1025;
// The player thread ended; wParam 1 when it could not start.
inline constexpr uint32_t WM_PLAYER_STOPPED = 1026;

// ---- To the notify (task) window ----
inline constexpr uint32_t WM_PLAYER_FRAME = 1225;     // wParam: current frame, 0-based
inline constexpr uint32_t WM_PLAYER_TIME = 1226;      // wParam: whole seconds of movie time
inline constexpr uint32_t WM_PLAYER_FINISHED = 1227;  // the clip or the movie reached its end
inline constexpr uint32_t WM_PLAYER_TRIM_MOVED = 1228;
inline constexpr uint32_t WM_PLAYER_WATERMARK_MOVED = 1229;
// Posted while recording when the encoder falls behind: wParam = address of a window handle the
// receiver fills with the window that shows the wait, lParam = an event the receiver sets once it
// has.
inline constexpr uint32_t WM_WAIT_REQUEST = 1034;

// ---- To the window given to UpdateCheck ----
// Posted when the update service named a version: wParam = a * 65536 + b, lParam = c * 65536 + d
// for version a.b.c.d. Nothing is posted when the check fails.
inline constexpr uint32_t WM_UPDATE_AVAILABLE = 1034;

// ---- To the waiting window (or to the lifecycle window at the end of a recording), sent ----
inline constexpr uint32_t WM_WAIT_BEGIN = 1035;
inline constexpr uint32_t WM_WAIT_PROGRESS = 1036;  // wParam: percent
inline constexpr uint32_t WM_WAIT_END = 1037;

// ---- To the encoding window (StartEncoding) ----
// From the feed plug-in: wParam -1 when the decoder of the second pass failed.
inline constexpr uint32_t WM_TRANSCODE_DONE = 1025;
// From each encoder of the second pass: lParam is handed to EncoderPassDone.
inline constexpr uint32_t WM_ENCODER_FINISHED = 1026;

// ---- To the window given to DownloadFile ----
// Sent (the download waits for the reply) while the movie arrives: wParam = bytes so far,
// lParam = the size the server announced (never 0; nothing is sent while the size is unknown).
// Reply 1 to go on; any other reply cancels the download.
inline constexpr uint32_t WM_DOWNLOAD_PROGRESS = 0x414;
// Posted once when the download has ended: wParam = a DownloadResult (0 = the file is complete at
// its destination), lParam = 0. GetDownloadError gives the text of a failure.
inline constexpr uint32_t WM_DOWNLOAD_END = 0x415;

// ---- Player commands a caller may send with SendPlayerMessage ----
inline constexpr uint32_t WM_PLAYER_REDRAW = 1125;
inline constexpr uint32_t WM_PLAYER_GRAB = 1126;
inline constexpr uint32_t WM_PLAYER_WATERMARK_CHANGED = 1127;
inline constexpr uint32_t WM_PLAYER_EFFECTS_CHANGED = 1128;
inline constexpr uint32_t WM_PLAYER_TRIM_EDIT_BEGIN = 1129;
inline constexpr uint32_t WM_PLAYER_TRIM_EDIT_END = 1130;
inline constexpr uint32_t WM_PLAYER_TRIM_CHANGED = 1131;
inline constexpr uint32_t WM_PLAYER_WATERMARK_EDIT_BEGIN = 1132;
inline constexpr uint32_t WM_PLAYER_WATERMARK_EDIT_END = 1133;
inline constexpr uint32_t WM_PLAYER_SEEK = 1134;  // wParam: frame, 0-based
inline constexpr uint32_t WM_PLAYER_PLAY = 1135;
inline constexpr uint32_t WM_PLAYER_PAUSE = 1136;
inline constexpr uint32_t WM_PLAYER_SEEK_DRAG_BEGIN = 1137;
inline constexpr uint32_t WM_PLAYER_SEEK_DRAG_END = 1138;

// ---- GetRecordingResult: how the last recording job (and its second pass) ended ----
enum RecordingResult : int32_t {
    kRecordingOk = 0,
    kRecordingNoFolder = 1,       // the output folder could not be made
    kRecordingEncoderStart = 2,   // an encoder program could not be started
    kRecordingEncoderFailed = 3,  // an encoder ended without finishing its file
    kRecordingCancelled = 4,
    kRecordingTranscodeFailed = 5,  // the decoder of the transcode pass failed
    kRecordingPlayerBusy = 6,       // a player was still running
};

// ---- WM_DOWNLOAD_END's wParam and GetDownloadError: how a download (or a page fetch) ended ----
enum DownloadResult : int32_t {
    kDownloadOk = 0,
    kDownloadCancelled = 1,          // the reply to WM_DOWNLOAD_PROGRESS, or the engine closing
    kDownloadRefusedAddress = 2,     // not an http or https address (javascript:, data:, file: ...)
    kDownloadHttpError = 3,          // the server answered with an error status (404 ...)
    kDownloadConnectFailed = 4,      // no connection to the server (name, port, refused)
    kDownloadConnectionDropped = 5,  // the connection ended before the whole file arrived
    kDownloadTooManyRedirects = 6,   // more than five redirects (a redirect loop)
    kDownloadTooBig = 7,             // larger than the engine accepts (512 MB for a movie)
    kDownloadCertificate = 8,        // https: the server's certificate is not trusted
    kDownloadTimedOut = 9,           // the server stopped sending
    kDownloadFileError = 10,         // the destination could not be written
    kDownloadFailed = 11,            // any other failure
};

// ---- GetPublishResult: how the last page generation (PublishPage with generate set) ended ----
enum PublishResult : int32_t {
    kPublishOk = 0,
    kPublishNoFolder = 1,         // no output folder yet, or it cannot be opened
    kPublishNoTemplate = 2,       // the task's template is not in the catalogue or not installed
    kPublishNoPage = 3,           // index.html could not be read from the template or written
    kPublishNoPoster = 4,         // poster.png could not be made from the poster picture
    kPublishNoAdvertisement = 5,  // the advertisement files or ad/logo.png could not be made
    kPublishNotRun = 6,           // no page was generated yet
};

}  // namespace mervane
