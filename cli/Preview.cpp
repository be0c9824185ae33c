// The commands that run the preview player headless: grab and play. The command line plays the
// application's part: it makes the lifecycle, notify and preview-host windows, serves its message
// queue and reacts to the player's notices.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/Engine.h"
#include "cli/Session.h"
#include "engine/core/WideString.h"

namespace cli {
namespace {

bool ParseInt(const char* text, long low, long high, int32_t* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// Starts the engine, makes the private picture folder and opens the movie headless. It can install
// a watermark, applies the adjustments, then seeks, grabs one frame and converts the engine's grab
// picture into the output file. Returns 0 on success and 1 on any failure.
int RunGrab(const GrabOptions& options) {
    StartEngine();
    // The session is declared after this object, so it is destroyed first: the windows go before
    // the folder and its pictures are removed.
    PrivateImageFiles images;
    if (!images.Ready()) return 1;
    HeadlessSession session;
    TaskInfo* task = nullptr;
    if (!session.Open(options.movie, &task)) {
        // Close returns at once unless the player started and has not yet stopped, so calling it
        // after a failed Open does nothing.
        session.Close();
        return 1;
    }
    int rc = 0;
    // ParseGrab only bounds the frame to 0 to 65535, and only the opened movie knows its real
    // count. For a movie of 100 frames, frames 0 to 99 are accepted and 100 is refused.
    if (options.frame >= task->m_TotalFrames) {
        std::fprintf(g_Err, "reelwright-cli: the movie has %d frames (0 to %d)\n",
                     task->m_TotalFrames, task->m_TotalFrames - 1);
        rc = 1;
    }
    if (rc == 0 && options.watermark) {
        const std::u16string mark = mervane::FromUtf8(options.watermark);
        int32_t width = 0, height = 0;
        // The path and its terminating zero must fit in the fixed m_WatermarkFile array, so a size
        // equal to the capacity is already too long.
        if (mark.size() >= std::size(task->m_WatermarkFile) ||
            !CLI_BIND(GetPictureSize)(mark.c_str(), &width, &height)) {
            std::fprintf(g_Err, "reelwright-cli: %s is not a picture\n", options.watermark);
            rc = 1;
        } else {
            // Copies size()+1 units so the terminator goes too. The mark is placed at its own
            // pixel size at the top left with transparency 0, each field written atomically
            // because the player's threads read the task.
            std::memcpy(task->m_WatermarkFile, mark.c_str(), (mark.size() + 1) * sizeof(char16_t));
            SetTaskWord(task->m_WatermarkImageWidth, width);
            SetTaskWord(task->m_WatermarkWidth, width);
            SetTaskWord(task->m_WatermarkImageHeight, height);
            SetTaskWord(task->m_WatermarkHeight, height);
            SetTaskWord(task->m_WatermarkLeft, 0);
            SetTaskWord(task->m_WatermarkTop, 0);
            SetTaskWord(task->m_WatermarkTransparency, 0);
            CLI_BIND(WatermarkChanged)();
        }
    }
    if (rc == 0) {
        // The adjustments are stored and announced before the seek and grab so the grabbed frame
        // shows them. ConvertPicture reads the engine's grab picture and returns nonzero on
        // failure.
        SetTaskAdjustments(options.adjustments, task);
        CLI_BIND(SendPlayerMessage)(WM_PLAYER_EFFECTS_CHANGED, 0, 0);
        CLI_BIND(Seek)(options.frame);
        CLI_BIND(GrabFrame)();
        const std::u16string out = mervane::FromUtf8(options.out);
        if (CLI_BIND(ConvertPicture)(CLI_BIND(GetGrabImagePath)(), out.c_str()) != 0) {
            std::fprintf(g_Err, "reelwright-cli: could not write %s (bmp, jpg, png, tif or gif)\n",
                         options.out);
            rc = 1;
        }
    }
    session.Close();
    return rc;
}

int RunPlay(const PlayOptions& options) {
    StartEngine();
    HeadlessSession session;
    session.printReports = true;
    TaskInfo* task = nullptr;
    if (!session.Open(options.movie, &task)) {
        session.Close();
        return 1;
    }
    double seconds = options.seconds;
    // Example: 240 frames at 24 per second give 240 / 24 + 1 = 11 seconds; a frame rate of 0 falls
    // back to 12.
    if (seconds <= 0) {
        // The movie's own length, and a second for the end to be noticed.
        const double rate = task->m_SrcFrameRate > 0 ? task->m_SrcFrameRate : 12;
        seconds = task->m_TotalFrames / rate + 1;
    }
    if (options.input) {
        std::vector<input::Event> events;
        std::string error;
        // A bad script ends the command before play begins; the player opened by Open is still
        // stopped through Close.
        if (!ReadInputScript(options.input, &events, &error)) {
            std::fprintf(g_Err, "reelwright-cli: %s\n", error.c_str());
            session.Close();
            return 1;
        }
        session.ReplayInput(std::move(events));
    }
    CLI_BIND(SetFullSpeed)(options.fullSpeed ? 1 : 0);
    CLI_BIND(Play)();
    // The script's frames are the movie's frame times since play began.
    const double rate = task->m_SrcFrameRate > 0 ? task->m_SrcFrameRate : 12;
    const auto start = std::chrono::steady_clock::now();
    int64_t framesSent = 0;
    bool inputLeft = options.input != nullptr;
    session.Serve(
        [&] {
            const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
            // Sends as many script frames as the elapsed time covers: 0.5 s at 24 per second sends
            // frames until framesSent reaches 12. While the host has no child yet, SendInput posts
            // nothing but the count still advances. Once the script ends, nothing more is sent.
            while (inputLeft && framesSent < int64_t(since.count() * rate)) {
                inputLeft = session.SendInput();
                ++framesSent;
            }
            session.ReportCursor();
            return session.finished || session.stopped;
        },
        static_cast<int>(seconds * 1000));
    // The command returns 0 whether it ended by the movie's end, a stop or the time limit.
    CLI_BIND(Pause)();
    session.Close();
    return 0;
}

// Options with a value take the next argument; an option at the end with no value, an unknown
// option or a second bare argument makes parsing fail. The movie, the output and a frame are all
// required.
bool ParseGrab(int argc, char** argv, GrabOptions* options) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frame" && hasValue) {
            if (!ParseInt(argv[++i], 0, 0xFFFF, &options->frame)) return false;
        } else if (arg == "--out" && hasValue) {
            options->out = argv[++i];
        } else if (const OptionResult r = ParseAdjustmentOption(argc, argv, i, &options->adjustments);
                   r != OptionResult::NotMine) {
            if (r == OptionResult::Bad) return false;
        } else if (arg == "--watermark" && hasValue) {
            options->watermark = argv[++i];
        } else if (!options->movie && arg[0] != '-') {
            options->movie = argv[i];
        } else {
            return false;
        }
    }
    return options->movie && options->out && options->frame >= 0;
}

bool ParsePlay(int argc, char** argv, PlayOptions* options) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            options->seconds = std::strtod(argv[++i], &end);
            // The !(x > 0) form also refuses NaN. An empty value parses as 0 and is refused; the
            // upper limit is one day in seconds.
            if (*end || !(options->seconds > 0) || options->seconds > 86400) return false;
        } else if (arg == "--full-speed") {
            options->fullSpeed = true;
        } else if (arg == "--input" && i + 1 < argc) {
            options->input = argv[++i];
        } else if (!options->movie && arg[0] != '-') {
            options->movie = argv[i];
        } else {
            return false;
        }
    }
    return options->movie != nullptr;
}

}  // namespace cli
