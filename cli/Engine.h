// The command line's view of the engine: every function bound by ordinal from the engine's
// table. A missing entry stops the program with a clear message instead of a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/Adjustments.h"
#include "mervane/Bind.h"

namespace cli {

// Output streams the command line was started with. The engine's log takes over the process's
// standard output and error once it is opened, so reports go through these.
extern FILE* g_Out;
extern FILE* g_Err;

[[noreturn]] void MissingOrdinal(const char* name, int ordinal);

template <typename F>
F Bind(int ordinal, const char* name) {
    return mervane::BindOrdinal<F>(ordinal, name, &MissingOrdinal);
}

#define CLI_BIND(name) ::cli::Bind<PFN_##name>(kOrd##name, #name)

// Engine start-up as a command-line host needs it: record sizes, log and report, paths and
// stored records. It never registers as an instance and never stores settings or history.
void StartEngine();

// A folder of this process's own for the grab and poster pictures, so that command lines running
// side by side never read each other's pictures. Made in $TMPDIR (else /tmp) and removed with
// everything in it when the object goes.
class PrivateImageFiles {
public:
    PrivateImageFiles();
    ~PrivateImageFiles();
    PrivateImageFiles(const PrivateImageFiles&) = delete;
    PrivateImageFiles& operator=(const PrivateImageFiles&) = delete;

    // False (with the reason printed) when the folder could not be made or the engine refused it.
    bool Ready() const { return ready_; }
    std::string grab() const { return folder_ + "/Grab.bmp"; }
    std::string poster() const { return folder_ + "/Poster.bmp"; }
    // Points the engine's poster picture at another file (a picture the user chose).
    bool UsePoster(const std::string& path);

private:
    std::string folder_;
    bool ready_ = false;
};

int RunTemplates();

int RunInfo(const char* moviePath);

struct GrabOptions {
    const char* movie = nullptr;
    const char* out = nullptr;
    int32_t frame = -1;
    Adjustments adjustments;
    const char* watermark = nullptr;
};
bool ParseGrab(int argc, char** argv, GrabOptions* options);
int RunGrab(const GrabOptions& options);

struct PlayOptions {
    const char* movie = nullptr;
    double seconds = 0;  // 0: the movie's own length
    bool fullSpeed = false;
    const char* input = nullptr;  // an input script sent through the preview host
};
bool ParsePlay(int argc, char** argv, PlayOptions* options);
int RunPlay(const PlayOptions& options);

struct ConvertOptions {
    std::string movie;
    std::string out;  // the root the job folder is made in; empty: the settings' folder
    bool formatsGiven = false;
    bool mp4 = true, webm = true, ogg = true;
    int sizeGiven = 0;  // 0 settings, 1 the movie's own, 2 width x height
    int32_t width = 0, height = 0;
    int rate = -1;  // -1 settings, 0 automatic, 1..4 the rate table
    std::string title;
    int32_t clipStart = 0, clipEnd = 0;
    bool trimGiven = false;
    int32_t trim[4] = {};
    Adjustments adjustments;
    std::string watermark;
    int32_t alignH = 0, alignV = 0;
    int32_t transparency = -1;
    bool realtime = false;
    std::string input;  // an input script replayed while recording
    bool timings = false;  // how long recording and the second pass took, on stderr
    std::string quality;
    // The page.
    std::string templateChoice;  // a name or an index; empty: the settings' default template
    int autoplay = -1, controls = -1, loop = -1;  // -1: as the settings say
    std::string poster;
    std::string ad;
    std::string adLink;
    bool adLinkGiven = false;
    int32_t adWidth = 0, adHeight = 0;  // 0: the picture fitted into the video
};
bool ParseConvert(int argc, char** argv, ConvertOptions* options);
int RunConvert(const ConvertOptions& options);

// ---- Movies on the web ----
bool IsWebAddress(std::string_view text);  // http:// or https://, any case

// Downloads the movie at url into file through the engine's background download, progress on
// standard error when asked; false with the reason printed.
bool DownloadMovie(const std::string& url, const std::string& file, bool showProgress);

// A movie downloaded into a private temporary folder, removed with the folder when the object
// goes.
class DownloadedMovie {
public:
    explicit DownloadedMovie(const std::string& url);
    ~DownloadedMovie();
    DownloadedMovie(const DownloadedMovie&) = delete;
    DownloadedMovie& operator=(const DownloadedMovie&) = delete;
    // The downloaded file; empty (the reason printed) when the download failed.
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

struct ScanOptions {
    std::string url;
    bool frames = true;   // fetch the documents of the page's frames (one level)
    int32_t download = 0;  // 1-based entry to download; 0: only list
    std::string out;
};
bool ParseScan(int argc, char** argv, ScanOptions* options);
int RunScan(const ScanOptions& options);

}  // namespace cli
