// reelwright-cli: Reelwright's conversions from the command line, on the same engine exports
// as the desktop application.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/Engine.h"
#include "mervane/Version.h"

namespace cli {
// Where commands write results (g_Out) and messages (g_Err); they start as stdio's streams, which
// help, version and a bare call use, and KeepStartupStreams swaps in duplicates of the startup
// descriptors.
FILE* g_Out = stdout;
FILE* g_Err = stderr;

// Reports on g_Err that the engine lacks the named entry, with its ordinal, and ends the process
// with status 1, so it never returns to its caller.
void MissingOrdinal(const char* name, int ordinal) {
    std::fprintf(g_Err, "reelwright-cli: the engine does not offer %s (ordinal %d)\n", name,
                 ordinal);
    std::exit(1);
}
}  // namespace cli

namespace {

// The text stops at the ADJUSTMENTS heading; PrintUsage follows it with cli::kAdjustmentUsage and
// then kUsageEnd, so the three pieces only read correctly printed in that order.
constexpr const char* kUsage =
    "Usage: reelwright-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  info MOVIE.swf   print the movie's header: version, file_length, width, height,\n"
    "                   frame_rate, frame_count, background, actionscript (3, or 1/2;\n"
    "                   the player does not run ActionScript 3)\n"
    "  grab MOVIE.swf --frame N --out PICTURE [ADJUSTMENTS] [--watermark FILE]\n"
    "                   write the preview picture of frame N (0-based) as PICTURE\n"
    "                   (.bmp, .jpg, .png, .tif or .gif) with the picture adjustments\n"
    "                   below; the watermark is drawn at its own size at the top left\n"
    "  convert MOVIE.swf|URL [--out ROOT] [--formats mp4,webm,ogg] [--size original|WxH]\n"
    "       [--fps auto|10|12.5|20|25] [--title T] [--clip-start N] [--clip-end N]\n"
    "       [--trim L,T,W,H] [ADJUSTMENTS] [--watermark FILE\n"
    "       [--watermark-align left|center|right,top|center|bottom]\n"
    "       [--watermark-transparency 0..200]] [--realtime] [--quality low|normal|high]\n"
    "       [--input EVENTS.json]\n"
    "       [--timings] [--template NAME|INDEX] [--autoplay|--no-autoplay]\n"
    "       [--controls|--no-controls] [--loop|--no-loop] [--poster PICTURE]\n"
    "       [--ad PICTURE [--ad-link URL] [--ad-size WxH]]\n"
    "                   convert the movie into a new folder under ROOT (default: the\n"
    "                   output folder of the settings; made when missing) holding\n"
    "                   video.mp4, video.webm, video.ogv and a web page from the template:\n"
    "                   index.html, poster.png (the first recorded picture, or PICTURE)\n"
    "                   and the template's files; with --ad the page shows the picture as\n"
    "                   an advertisement (templates that have one) linking to URL;\n"
    "                   prints the path of index.html; --input replays mouse and keyboard\n"
    "                   events while recording (after each recorded frame the events up to\n"
    "                   the next \"Wait\"; positions in the movie's pixels), e.g. to press a\n"
    "                   movie's Play button; the adjustments change the recorded\n"
    "                   pictures and the poster; a movie given by an http or https\n"
    "                   address is downloaded first (into a temporary file)\n"
    "  scan URL [--no-frames] [--download N --out FILE]\n"
    "                   fetch the web page at URL (http or https) as the server sends it\n"
    "                   (no scripts run: movies a page's scripts add are not seen) with\n"
    "                   the documents of its frames and inline frames (one level; not\n"
    "                   with --no-frames), and print the Flash movies it uses, largest\n"
    "                   first: number, address, WIDTHxHEIGHT (0x0 when the page gives no\n"
    "                   size); with --download, download movie N into FILE and print\n"
    "                   FILE's path; exits with 1 when the page has no movie\n"
    "  templates        list the page templates: index, name, whether it shows an\n"
    "                   advertisement\n"
    "  play MOVIE.swf [--seconds S] [--full-speed]\n"
    "                   preview the movie headless in real time (or as fast as it goes) and\n"
    "                   print the position reports: frame N, time S, finished\n"
    "\n"
    "ADJUSTMENTS (grab and convert; whole numbers; 0 changes nothing):\n";

constexpr const char* kUsageEnd =
    "\n"
    "Options:\n"
    "  --help           show this help\n"
    "  --version        show the version\n";

// Writes the full help to the given stream: stdout when help is asked for, stderr or g_Err when
// the command line is wrong.
void PrintUsage(FILE* to) {
    std::fputs(kUsage, to);
    std::fputs(cli::kAdjustmentUsage, to);
    std::fputs(kUsageEnd, to);
}

// Keeps the terminal streams the program was started with; the engine's log replaces the
// process's standard output and error when it opens.
void KeepStartupStreams() {
    // Duplicates of descriptors 1 and 2 keep pointing at the original terminal or pipe after the
    // engine's log takes over those descriptor numbers; when dup or fdopen fails, the global keeps
    // stdio's stream.
    int out = ::dup(STDOUT_FILENO);
    int err = ::dup(STDERR_FILENO);
    if (out >= 0) {
        if (FILE* f = ::fdopen(out, "w")) cli::g_Out = f;
    }
    if (err >= 0) {
        if (FILE* f = ::fdopen(err, "w")) {
            // The error stream is unbuffered so each message appears at once and in order with
            // other terminal output; g_Out stays buffered and is flushed at the end of main.
            std::setvbuf(f, nullptr, _IONBF, 0);
            cli::g_Err = f;
        }
    }
}

}  // namespace

// Exit status: 0 for help and version, 2 for no command, an unknown command or rejected arguments,
// otherwise whatever the chosen Run function returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string_view command = argv[1];
    // Help and version are answered before KeepStartupStreams, on plain stdout, because both
    // return before any Run function is reached.
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("reelwright-cli %d.%d.%d.%d\n", REELWRIGHT_VERSION_MAJOR,
                    REELWRIGHT_VERSION_MINOR, REELWRIGHT_VERSION_PATCH, REELWRIGHT_VERSION_BUILD);
        return 0;
    }
    // Must come before any Run function opens the engine, so that output still reaches the startup
    // streams afterwards.
    KeepStartupStreams();
    // Stays 2 unless a command's arguments are accepted and its Run function sets the result.
    int rc = 2;
    if (command == "info") {
        // Exactly the program, the command and one movie path; anything more or less is a usage
        // error.
        if (argc != 3) {
            std::fprintf(cli::g_Err, "Usage: reelwright-cli info MOVIE.swf\n");
        } else {
            rc = cli::RunInfo(argv[2]);
        }
    } else if (command == "grab") {
        cli::GrabOptions options;
        // Parsers receive only what follows the command: for "grab a.swf --frame 3 --out p.png"
        // they get argc - 2 = 5 arguments starting at "a.swf".
        if (!cli::ParseGrab(argc - 2, argv + 2, &options)) {
            std::fprintf(cli::g_Err,
                         "Usage: reelwright-cli grab MOVIE.swf --frame N --out PICTURE "
                         "[ADJUSTMENTS] [--watermark FILE] (see --help)\n");
        } else {
            rc = cli::RunGrab(options);
        }
    } else if (command == "convert") {
        cli::ConvertOptions options;
        if (!cli::ParseConvert(argc - 2, argv + 2, &options)) {
            std::fprintf(cli::g_Err,
                         "Usage: reelwright-cli convert MOVIE.swf|URL [options] (see --help)\n");
        } else {
            rc = cli::RunConvert(options);
        }
    } else if (command == "scan") {
        cli::ScanOptions options;
        if (!cli::ParseScan(argc - 2, argv + 2, &options)) {
            std::fprintf(cli::g_Err,
                         "Usage: reelwright-cli scan URL [--no-frames] [--download N --out FILE]\n");
        } else {
            rc = cli::RunScan(options);
        }
    } else if (command == "templates") {
        // templates takes no arguments, so argc must be exactly 2.
        if (argc != 2) {
            std::fprintf(cli::g_Err, "Usage: reelwright-cli templates\n");
        } else {
            rc = cli::RunTemplates();
        }
    } else if (command == "play") {
        cli::PlayOptions options;
        if (!cli::ParsePlay(argc - 2, argv + 2, &options)) {
            std::fprintf(cli::g_Err,
                         "Usage: reelwright-cli play MOVIE.swf [--seconds S] [--full-speed]\n");
        } else {
            rc = cli::RunPlay(options);
        }
    } else {
        // An unknown command is named on g_Err before the full help, and rc keeps its 2.
        std::fprintf(cli::g_Err, "reelwright-cli: unknown command '%s'\n\n", argv[1]);
        PrintUsage(cli::g_Err);
    }
    // g_Out may be the buffered duplicate made by KeepStartupStreams, so its pending output is
    // written out before the status is returned.
    std::fflush(cli::g_Out);
    return rc;
}
