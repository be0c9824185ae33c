// reelwright-cli convert: a movie to HTML5 video the way the desktop application makes it: open,
// set the task, record at full speed through the live encoder, then the transcode pass.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Engine.h"
#include "cli/Session.h"
#include "engine/core/WideString.h"
#include "mervane/EncoderBlocks.h"
#include "mervane/Messages.h"

namespace cli {
namespace {

// Set by OnInterrupt once Record has routed SIGINT and SIGTERM to it. The Record and Transcode
// wait loops poll it and stop.
std::atomic<bool> g_Interrupted{false};

void OnInterrupt(int) {
    g_Interrupted.store(true);
}

template <size_t N>
bool CopyField(char16_t (&field)[N], std::string_view text) {
    const std::u16string wide = mervane::FromUtf8(text);
    if (wide.size() >= N) return false;
    std::memcpy(field, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return true;
}

bool ParseInt(std::string_view text, long low, long high, int32_t* out) {
    // The copy gives strtol the terminator a string_view lacks. Empty text, trailing characters,
    // overflow and values outside low..high all give false and leave *out unchanged.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end || errno || value < low || value > high) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Every piece is kept, empty ones too: "mp4," gives "mp4" and "", and empty text gives one
        // empty piece. Callers that check the count or each name therefore reject stray
        // separators.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

int32_t AlignOf(std::string_view name, bool horizontal) {
    // Left and right are accepted only for the horizontal part, top and bottom only for the
    // vertical. ParseConvert rejects the pair when either result is zero.
    if (name == (horizontal ? "left" : "top")) return kAlignNear;
    if (name == "center" || name == "centre") return kAlignCentre;
    if (name == (horizontal ? "right" : "bottom")) return kAlignFar;
    return kAlignNone;
}

// Progress on standard error: on a terminal a bar redrawn in place, elsewhere a line every tenth.
// Standard output carries only the result (the folder), for scripts.
class Progress {
public:
    // Whether standard error is a terminal is decided once, when the bar is made.
    explicit Progress(const char* what) : what_(what), terminal_(::isatty(::fileno(g_Err))) {}
    void Show(int percent) {
        percent = std::clamp(percent, 0, 100);
        if (terminal_) {
            // On a terminal the bar is 30 characters wide: 45 percent fills 45 * 30 / 100 = 13 of
            // them. A percent equal to the last one shown is not redrawn.
            if (percent == shown_) return;
            const int filled = percent * 30 / 100;
            std::fprintf(g_Err, "\r%-10s [%.*s%*s] %3d%%", what_, filled,
                         "##############################", 30 - filled, "", percent);
        } else {
            // shown_ starts at -1, and -1 / 10 is 0 in C++, so the shown_ >= 0 test is what lets
            // the first 0 percent line through. After that a line appears only when the tenth
            // changes, with 37 printing as 30.
            if (percent / 10 == shown_ / 10 && shown_ >= 0) return;
            std::fprintf(g_Err, "%s %d%%\n", what_, percent / 10 * 10);
        }
        std::fflush(g_Err);
        shown_ = percent;
    }
    void Done() {
        // Show(100) completes the bar or prints the 100 percent line unless that was already
        // shown. On a terminal the newline then ends the redrawn line.
        Show(100);
        if (terminal_) std::fputc('\n', g_Err);
        std::fflush(g_Err);
    }

private:
    const char* what_;
    bool terminal_;
    int shown_ = -1;
};

void RemoveFolder(const char16_t* folder) {
    const std::u16string path = folder ? std::u16string(folder) : std::u16string();
    // A null folder becomes an empty path, and any path shorter than ten units is left alone, so a
    // missing or empty folder removes nothing.
    if (path.size() < 10) return;
    std::error_code error;
    std::filesystem::remove_all(mervane::ToUtf8(path), error);
}

const char* ResultText(int32_t result) {
    // Maps a recording result code to the text printed after "reelwright-cli: ". Codes not listed
    // fall to the generic text.
    switch (result) {
        case mervane::kRecordingNoFolder:
            return "the output folder could not be made (see the log)";
        case mervane::kRecordingEncoderStart:
            return "an encoder could not be started (see the log)";
        case mervane::kRecordingEncoderFailed:
            return "an encoder failed while writing the video (see the log)";
        case mervane::kRecordingCancelled:
            return "the conversion was cancelled";
        case mervane::kRecordingTranscodeFailed:
            return "the second pass could not read the recorded video (see the log)";
        case mervane::kRecordingPlayerBusy:
            return "the player was still busy";
        default:
            return "the conversion failed";
    }
}

const char* PublishText(int32_t result) {
    // Maps a publish result code to its message; unlisted codes get the generic one.
    switch (result) {
        case mervane::kPublishNoFolder:
            return "there is no output folder to make the page in";
        case mervane::kPublishNoTemplate:
            return "the page template is missing (see the log)";
        case mervane::kPublishNoPage:
            return "the page could not be made from the template's index.html (see the log)";
        case mervane::kPublishNoPoster:
            return "poster.png could not be made (see the log)";
        case mervane::kPublishNoAdvertisement:
            return "the advertisement picture could not be made (see the log)";
        default:
            return "the page could not be made";
    }
}

// The absolute path of a picture the user named, for a record field of N units; empty, with the
// reason printed, when it is no picture or the name is too long.
template <size_t N>
std::u16string PictureField(const std::string& file, const char* what, int32_t* width,
                            int32_t* height) {
    std::error_code error;
    // The name is made absolute and normalised before measuring, so a short relative name may
    // still be too long once the working directory is prepended. N counts UTF-16 units including
    // the terminator.
    const std::u16string path =
        mervane::FromUtf8(std::filesystem::absolute(file, error).lexically_normal().string());
    if (error || path.size() >= N) {
        std::fprintf(g_Err, "reelwright-cli: the %s's file name is too long: %s\n", what,
                     file.c_str());
        return {};
    }
    // GetPictureSize both checks that the file is a picture and fills width and height. On either
    // failure the empty string tells the caller to stop.
    if (!CLI_BIND(GetPictureSize)(path.c_str(), width, height)) {
        std::fprintf(g_Err, "reelwright-cli: %s is not a picture (the %s)\n", file.c_str(), what);
        return {};
    }
    return path;
}

std::string TemplateName(int32_t index) {
    // Callers pass only indices below GetTemplateCount, so GetTemplate's result is used without a
    // check.
    return mervane::ToUtf8(mervane::View(CLI_BIND(GetTemplate)(index)->m_Name));
}

// The catalogue index that choice names: an index, or a name (exactly, else ignoring case).
// Without a choice the settings' default template, or the first. -1, with the reason printed,
// when there is none.
int32_t ChooseTemplate(const std::string& choice, int32_t preferred) {
    const int32_t count = CLI_BIND(GetTemplateCount)();
    if (count <= 0) {
        std::fprintf(g_Err, "reelwright-cli: no page templates are installed "
                            "(Templates/Templates.lst beside the program)\n");
        return -1;
    }
    // Without a choice, a stored default outside 0..count-1 falls back to template 0.
    if (choice.empty()) return preferred >= 0 && preferred < count ? preferred : 0;
    int32_t index = -1;
    // A choice that reads as a number is only ever an index, never looked up as a name. With two
    // templates, "3" fails and "1" picks the second.
    if (ParseInt(choice, 0, INT32_MAX, &index)) {
        if (index < count) return index;
    } else {
        // Exact names are tried across the whole catalogue before any case-insensitive match. So
        // "basic" picks a template named "basic" even when "Basic" comes earlier.
        for (int32_t i = 0; i < count && index < 0; ++i) {
            if (TemplateName(i) == choice) index = i;
        }
        for (int32_t i = 0; i < count && index < 0; ++i) {
            if (strcasecmp(TemplateName(i).c_str(), choice.c_str()) == 0) index = i;
        }
        if (index >= 0) return index;
    }
    // The failure message lists every template name, comma separated.
    std::string names;
    for (int32_t i = 0; i < count; ++i) names += (i ? ", " : "") + TemplateName(i);
    std::fprintf(g_Err, "reelwright-cli: there is no template %s (templates: %s)\n",
                 choice.c_str(), names.c_str());
    return -1;
}

// Links an advertisement may carry: web and mail addresses.
bool IsWebLink(std::string_view link) {
    for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (link.size() > scheme.size() &&
            strncasecmp(link.data(), scheme.data(), scheme.size()) == 0) {
            return link.find_first_of(" \t\r\n") == std::string_view::npos;
        }
    }
    return false;
}

// A picture of w x h fitted into the W x H video frame, as the advertisement panel fits it.
void FitInto(int32_t w, int32_t h, int32_t W, int32_t H, int32_t* outW, int32_t* outH) {
    // A picture that already fits keeps its size; otherwise the tighter side decides, with 64-bit
    // products. For 800x600 into 640x360: 360*800 = 288000 is below 640*600 = 384000, so the
    // height binds and the result is 480x360.
    if (W >= w && H >= h) {
        *outW = w;
        *outH = h;
    } else if (int64_t{H} * w < int64_t{W} * h) {
        *outW = static_cast<int32_t>(int64_t{w} * H / h);
        *outH = H;
    } else {
        *outW = W;
        *outH = static_cast<int32_t>(int64_t{W} * h / w);
    }
}

}  // namespace

bool ParseConvert(int argc, char** argv, ConvertOptions* o) {
    // Fills o from argv starting at index 0. A value option given as the last argument has no
    // value, falls through every branch and fails. Any unknown option or bad value gives false at
    // once.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : "";
        auto take = [&] { ++i; };
        if (arg == "--out" && hasValue) {
            o->out = value;
            take();
        } else if (arg == "--formats" && hasValue) {
            // --formats replaces the whole set, so "--formats webm" turns mp4 and ogg off.
            // formatsGiven tells ApplySettings to use these instead of the saved choice.
            o->mp4 = o->webm = o->ogg = false;
            for (std::string_view name : Split(value, ',')) {
                if (name == "mp4")
                    o->mp4 = true;
                else if (name == "webm")
                    o->webm = true;
                else if (name == "ogg" || name == "ogv")
                    o->ogg = true;
                else
                    return false;
            }
            o->formatsGiven = true;
            take();
        } else if (arg == "--size" && hasValue) {
            if (value == "original") {
                // sizeGiven is 0 when absent, 1 for the movie's own size and 2 for a custom size.
                // Each side must be even and within 16..4096, so 640x360 passes and 641x360 fails.
                o->sizeGiven = 1;
            } else {
                auto parts = Split(value, 'x');
                if (parts.size() != 2 || !ParseInt(parts[0], 16, 4096, &o->width) ||
                    !ParseInt(parts[1], 16, 4096, &o->height) || o->width % 2 || o->height % 2) {
                    return false;
                }
                o->sizeGiven = 2;
            }
            take();
        } else if (arg == "--fps" && hasValue) {
            const std::string_view rates[] = {"auto", "10", "12.5", "20", "25"};
            // The position in rates is stored, not the number: "12.5" sets rate 2 and "auto" sets
            // 0. ApplySettings copies it into m_FrameRate.
            o->rate = -1;
            for (int r = 0; r < 5; ++r) {
                if (value == rates[r]) o->rate = r;
            }
            if (o->rate < 0) return false;
            take();
        } else if (arg == "--title" && hasValue) {
            o->title = value;
            take();
        } else if (arg == "--clip-start" && hasValue) {
            if (!ParseInt(value, 0, INT32_MAX, &o->clipStart)) return false;
            take();
        } else if (arg == "--clip-end" && hasValue) {
            // The end frame starts at 1 because 0 means no end was given; the checks after the
            // loop and in Record read it that way.
            if (!ParseInt(value, 1, INT32_MAX, &o->clipEnd)) return false;
            take();
        } else if (arg == "--trim" && hasValue) {
            auto parts = Split(value, ',');
            if (parts.size() != 4) return false;
            for (int k = 0; k < 4; ++k) {
                if (!ParseInt(parts[k], 0, 65535, &o->trim[k])) return false;
            }
            // Left and top may be 0, but the width and height must be at least 1.
            if (o->trim[2] < 1 || o->trim[3] < 1) return false;
            o->trimGiven = true;
            take();
        } else if (const OptionResult r = ParseAdjustmentOption(argc, argv, i, &o->adjustments);
                   r != OptionResult::NotMine) {
            if (r == OptionResult::Bad) return false;
        } else if (arg == "--watermark" && hasValue) {
            o->watermark = value;
            take();
        } else if (arg == "--watermark-align" && hasValue) {
            auto parts = Split(value, ',');
            if (parts.size() != 2) return false;
            o->alignH = AlignOf(parts[0], true);
            o->alignV = AlignOf(parts[1], false);
            if (!o->alignH || !o->alignV) return false;
            take();
        } else if (arg == "--watermark-transparency" && hasValue) {
            if (!ParseInt(value, 0, 200, &o->transparency)) return false;
            take();
        } else if (arg == "--input" && hasValue) {
            o->input = std::string(value);
            take();
        } else if (arg == "--realtime") {
            o->realtime = true;
        } else if (arg == "--timings") {
            o->timings = true;
        } else if (arg == "--template" && hasValue) {
            if (value.empty()) return false;
            o->templateChoice = value;
            take();
        } else if (arg == "--autoplay" || arg == "--no-autoplay") {
            // Each pair sets yes or no; SetRecordingTask copies these fields only when they are
            // not negative.
            o->autoplay = arg == "--autoplay";
        } else if (arg == "--controls" || arg == "--no-controls") {
            o->controls = arg == "--controls";
        } else if (arg == "--loop" || arg == "--no-loop") {
            o->loop = arg == "--loop";
        } else if (arg == "--poster" && hasValue) {
            o->poster = value;
            take();
        } else if (arg == "--ad" && hasValue) {
            o->ad = value;
            take();
        } else if (arg == "--ad-link" && hasValue) {
            o->adLink = value;
            o->adLinkGiven = true;
            take();
        } else if (arg == "--ad-size" && hasValue) {
            auto parts = Split(value, 'x');
            if (parts.size() != 2 || !ParseInt(parts[0], 1, 4096, &o->adWidth) ||
                !ParseInt(parts[1], 1, 4096, &o->adHeight)) {
                return false;
            }
            take();
        } else if (arg == "--quality" && hasValue) {
            if (value != "low" && value != "normal" && value != "high") return false;
            o->quality = value;
            take();
        } else if (o->movie.empty() && !arg.empty() && arg[0] != '-') {
            o->movie = arg;
        } else {
            return false;
        }
    }
    // Watermark placement and transparency need --watermark, and an ad link or ad size needs --ad.
    // A clip end, when given, may not come before the start.
    if ((o->alignH || o->transparency >= 0) && o->watermark.empty()) return false;
    if ((o->adLinkGiven || o->adWidth) && o->ad.empty()) return false;
    if (o->clipEnd && o->clipEnd < o->clipStart) return false;
    // A movie is required and at least one format must remain on.
    return !o->movie.empty() && (o->mp4 || o->webm || o->ogg);
}

namespace {

// The user's settings with the options on top, in memory only: the command line never stores
// them. False, with the reason printed, when an option cannot be taken.
bool ApplySettings(const ConvertOptions& o, Settings* settings) {
    // The output folder is stored absolute and normalised, so a relative --out is resolved against
    // the current working directory.
    if (!o.out.empty()) {
        std::error_code error;
        const std::string root = std::filesystem::absolute(o.out, error).lexically_normal();
        if (error || !CopyField(settings->m_OutputFolder, root)) {
            std::fprintf(g_Err, "reelwright-cli: the output folder name is too long\n");
            return false;
        }
    }
    if (o.formatsGiven) {
        settings->m_bMP4 = o.mp4;
        settings->m_bWebM = o.webm;
        settings->m_bOgg = o.ogg;
    }
    if (o.sizeGiven == 1) settings->m_Resolution = kResolutionOriginal;
    if (o.sizeGiven == 2) {
        settings->m_Resolution = kResolutionCustom;
        settings->m_Width = o.width;
        settings->m_Height = o.height;
    }
    if (o.rate >= 0) settings->m_FrameRate = o.rate;
    if (!o.watermark.empty()) {
        const std::u16string mark =
            mervane::FromUtf8(std::filesystem::absolute(o.watermark).lexically_normal().string());
        int32_t w = 0, h = 0;
        // The watermark path must fit the field with its terminator and name a picture, and its
        // size is stored beside it. The memcpy byte count is two per UTF-16 unit, terminator
        // included.
        if (mark.size() >= std::size(settings->m_WatermarkFile) ||
            !CLI_BIND(GetPictureSize)(mark.c_str(), &w, &h)) {
            std::fprintf(g_Err, "reelwright-cli: %s is not a picture\n", o.watermark.c_str());
            return false;
        }
        std::memcpy(settings->m_WatermarkFile, mark.c_str(), (mark.size() + 1) * 2);
        settings->m_WatermarkImageWidth = w;
        settings->m_WatermarkImageHeight = h;
        if (o.alignH) {
            settings->m_WatermarkHAlign = o.alignH;
            settings->m_WatermarkVAlign = o.alignV;
        }
        if (o.transparency >= 0) settings->m_WatermarkTransparency = o.transparency;
    } else {
        // Without --watermark the file field is cleared, so a watermark in the saved settings is
        // not applied to this conversion.
        settings->m_WatermarkFile[0] = 0;
    }
    // Checked after the options are applied, because without --formats the saved settings decide
    // the formats.
    if (!settings->m_bMP4 && !settings->m_bWebM && !settings->m_bOgg) {
        std::fprintf(g_Err, "reelwright-cli: no output format is chosen (--formats)\n");
        return false;
    }
    return true;
}

// What the page shows besides the video, checked before anything is recorded.
struct PageChoice {
    int32_t templateIndex = 0;
    std::u16string adFile;
    int32_t adImageWidth = 0;
    int32_t adImageHeight = 0;
};

bool ChoosePage(const ConvertOptions& o, const Settings& settings, PrivateImageFiles& images,
                PageChoice* page) {
    // The template is chosen first because the advertisement check below needs to know whether it
    // shows one.
    page->templateIndex = ChooseTemplate(o.templateChoice, settings.m_DefaultTemplate);
    if (page->templateIndex < 0) return false;
    if (!o.ad.empty() && !CLI_BIND(GetTemplate)(page->templateIndex)->m_bHasAd) {
        std::fprintf(g_Err,
                     "reelwright-cli: the template %s shows no advertisement (see "
                     "reelwright-cli templates)\n",
                     TemplateName(page->templateIndex).c_str());
        return false;
    }
    // An empty --ad-link skips these checks. The length counts UTF-16 units, so a link must stay
    // below kLinkUnits.
    if (o.adLinkGiven && !o.adLink.empty() &&
        (!IsWebLink(o.adLink) || mervane::FromUtf8(o.adLink).size() >= kLinkUnits)) {
        std::fprintf(g_Err,
                     "reelwright-cli: the advertisement link must be one http, https or mailto "
                     "address of at most %d characters\n",
                     kLinkUnits - 1);
        return false;
    }
    if (!o.ad.empty()) {
        page->adFile = PictureField<kPathUnits>(o.ad, "advertisement", &page->adImageWidth,
                                                &page->adImageHeight);
        if (page->adFile.empty()) return false;
    }
    if (!o.poster.empty()) {
        int32_t w = 0, h = 0;
        const std::u16string poster = PictureField<kPathUnits>(o.poster, "poster", &w, &h);
        // A chosen poster must be a picture. It then replaces the private folder's file as the
        // engine's poster path, so TakePoster does not copy the grab over it.
        if (poster.empty() || !images.UsePoster(mervane::ToUtf8(poster))) return false;
    }
    return true;
}

// An output root that does not exist yet is made.
bool MakeOutputRoot(const Settings& settings) {
    const std::string root = mervane::ToUtf8(mervane::View(settings.m_OutputFolder));
    std::error_code error;
    // create_directories succeeds without error when the folder exists. is_directory then catches
    // a non-directory of that name, reported with its own text.
    std::filesystem::create_directories(root, error);
    if (error || !std::filesystem::is_directory(root)) {
        std::fprintf(g_Err, "reelwright-cli: the output folder %s could not be made: %s\n",
                     root.c_str(),
                     error ? error.message().c_str() : "a file of that name is in the way");
        return false;
    }
    return true;
}

// The options that depend on the movie, checked against what the open movie has.
bool CheckAgainstMovie(const ConvertOptions& o, const TaskInfo& task) {
    // Every check runs and prints its reason before the result is returned, so one run reports all
    // movie-dependent mistakes.
    bool valid = true;
    if (mervane::FromUtf8(o.title).size() >= kTitleUnits) {
        std::fprintf(g_Err, "reelwright-cli: the title is longer than %d characters\n",
                     kTitleUnits - 1);
        valid = false;
    }
    // Frames are numbered 0 to m_TotalFrames - 1. An unset clip end of 0 passes unless the movie
    // has no frames.
    if (o.clipStart >= task.m_TotalFrames || o.clipEnd >= task.m_TotalFrames) {
        std::fprintf(g_Err, "reelwright-cli: the movie has %d frames (0 to %d)\n",
                     task.m_TotalFrames, task.m_TotalFrames - 1);
        valid = false;
    }
    // With a 640x480 movie, a trim of 600,0,50,480 fails because 600 + 50 exceeds 640.
    if (o.trimGiven &&
        (o.trim[0] + o.trim[2] > task.m_SrcWidth || o.trim[1] + o.trim[3] > task.m_SrcHeight)) {
        std::fprintf(g_Err, "reelwright-cli: the trim rectangle leaves the %dx%d movie\n",
                     task.m_SrcWidth, task.m_SrcHeight);
        valid = false;
    }
    return valid;
}

// The poster: unless the user chose a picture, the first picture the recording takes (the
// clip's start), as the preview shows it with the picture adjustments of the video, before
// the trim shades the preview. The preview player is running: the task's words are written as
// interlocked words.
bool TakePoster(const ConvertOptions& o, TaskInfo* task, PrivateImageFiles& images) {
    // The clip, the adjustments and the effects message go to the running preview before
    // GrabFrame. The grabbed picture is therefore the clip's start frame with the adjustments
    // applied.
    SetTaskWord(task->m_ClipStart, o.clipStart);
    SetTaskWord(task->m_ClipEnd, o.clipEnd);
    SetTaskAdjustments(o.adjustments, task);
    CLI_BIND(SendPlayerMessage)(mervane::WM_PLAYER_EFFECTS_CHANGED, 0, 0);
    // Seeks only when the clip starts after frame 0.
    if (o.clipStart > 0) CLI_BIND(Seek)(o.clipStart);
    CLI_BIND(GrabFrame)();
    // GrabFrame runs even with a user poster; the grab is then simply not copied.
    if (!o.poster.empty()) return true;
    std::error_code error;
    std::filesystem::copy_file(images.grab(), images.poster(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(g_Err, "reelwright-cli: the poster picture could not be taken: %s\n",
                     error.message().c_str());
        return false;
    }
    return true;
}

// What the settings panels and the page panel would set for the recording; no player runs.
void SetRecordingTask(const ConvertOptions& o, const PageChoice& page, TaskInfo* task) {
    // CopyField results are ignored here: the title, ad file and link lengths were checked in
    // CheckAgainstMovie, PictureField and ChoosePage.
    if (!o.title.empty()) CopyField(task->m_Title, o.title);
    if (o.trimGiven) {
        task->m_TrimLeft = o.trim[0];
        task->m_TrimTop = o.trim[1];
        task->m_TrimWidth = o.trim[2];
        task->m_TrimHeight = o.trim[3];
    }
    task->m_Template = page.templateIndex;
    if (o.autoplay >= 0) task->m_bAutoplay = o.autoplay;
    if (o.controls >= 0) task->m_bControls = o.controls;
    if (o.loop >= 0) task->m_bLoop = o.loop;
    if (!page.adFile.empty()) {
        CopyField(task->m_AdImageFile, mervane::ToUtf8(page.adFile));
        task->m_AdImageWidth = page.adImageWidth;
        task->m_AdImageHeight = page.adImageHeight;
        if (o.adWidth) {
            task->m_AdWidth = o.adWidth;
            task->m_AdHeight = o.adHeight;
        } else {
            // Without --ad-size the ad is fitted into the task's output width and height.
            FitInto(page.adImageWidth, page.adImageHeight, task->m_Width, task->m_Height,
                    &task->m_AdWidth, &task->m_AdHeight);
        }
    }
    if (o.adLinkGiven) CopyField(task->m_AdLink, o.adLink);
}

// Prints why the conversion into folder failed and removes what it made.
int Fail(const char16_t* folder, const char* prefix, int32_t result) {
    // The folder is removed before the message. A prefix of "\n" first ends an unfinished progress
    // line.
    RemoveFolder(folder);
    std::fprintf(g_Err, "%sreelwright-cli: %s\n", prefix, ResultText(result));
    return 1;
}

// The recording pass: one pass through the clip or the main timeline, at full speed unless asked
// otherwise; a movie that stops itself ends after standing still for two seconds. On success the
// new conversion folder and the length of the recorded movie; 0, or 1 with the reason printed and
// the folder removed.
int Record(const ConvertOptions& o, HeadlessSession& session, const TaskInfo& task,
           const char16_t** folder, double* movieSeconds) {
    // From here on, SIGINT and SIGTERM only set g_Interrupted. An interrupt ends the wait loops
    // and lets the folder be removed instead of ending the process at once.
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &interrupt, nullptr);
    CLI_BIND(StartRecording)(session.lifecycle(), session.host(), session.notify());
    *folder = CLI_BIND(GetOutputFolder)();
    if (CLI_BIND(GetRecordingResult)() != mervane::kRecordingOk) {
        std::fprintf(g_Err, "reelwright-cli: %s: %s\n", mervane::ToUtf8(*folder).c_str(),
                     ResultText(CLI_BIND(GetRecordingResult)()));
        return 1;
    }
    // Waits until the recording player reports that it started, or that it stopped.
    session.Serve([&] { return session.started || session.stopped; }, -1);
    if (!session.started) {
        std::fprintf(g_Err, "reelwright-cli: the recording player could not start (see the log)\n");
        RemoveFolder(*folder);
        return 1;
    }
    // The last frame is the clip end when given, else the movie's last frame.
    const int32_t last = task.m_ClipEnd ? task.m_ClipEnd : task.m_TotalFrames - 1;
    CLI_BIND(SetPlaybackEnd)(last, 2000);
    CLI_BIND(SetFullSpeed)(o.realtime ? 0 : 1);
    CLI_BIND(Play)();
    // The expected length uses the source frame rate, or 12 when it is not positive, and is at
    // least one second. Frames 0 to 239 at 24 fps give 10 seconds, so 5 recorded seconds show 50
    // percent.
    const double rate = task.m_SrcFrameRate > 0 ? task.m_SrcFrameRate : 12;
    *movieSeconds = std::max(1.0, (last - task.m_ClipStart + 1) / rate);
    {
        Progress progress("Recording");
        session.Serve(
            [&] {
                progress.Show(static_cast<int>(session.movieSeconds * 100 / *movieSeconds));
                // The wait ends on a finished or stopped recording, an interrupt, or any recording
                // error.
                return session.finished || session.stopped || g_Interrupted.load() ||
                       CLI_BIND(GetRecordingResult)() != mervane::kRecordingOk;
            },
            -1);
        // The bar is completed only on a finished recording; otherwise Fail's newline ends the
        // partial line.
        if (session.finished) progress.Done();
    }
    // Playback is paused before any cancel. The result is read last, after the session is closed.
    CLI_BIND(Pause)();
    const bool cancelled = g_Interrupted.load();
    if (cancelled) CLI_BIND(CancelRecording)();
    session.Close();
    const int32_t result = CLI_BIND(GetRecordingResult)();
    if (cancelled || result != mervane::kRecordingOk) {
        return Fail(*folder, "\n", cancelled ? mervane::kRecordingCancelled : result);
    }
    return 0;
}

// The second pass, when the recording left formats to transcode. 0, or 1 with the reason printed
// and the folder removed.
int Transcode(HeadlessSession& session, const char16_t* folder) {
    // With no encodes pending there is no second pass and the run goes on.
    if (!CLI_BIND(HasPendingEncodes)()) return 0;
    CLI_BIND(StartEncoding)(session.encoding());
    // The status block may be null; progress is shown only while it exists and reports a frame
    // count.
    auto status = reinterpret_cast<const TranscodeControl*>(CLI_BIND(GetEncodingStatus)());
    Progress progress("Encoding");
    session.Serve(
        [&] {
            // The status block goes away with the last encoder's report.
            if (session.passComplete || g_Interrupted.load()) return true;
            if (status && status->m_FrameCount > 0) {
                // The 64-bit product keeps the current frame times 100 from overflowing.
                progress.Show(static_cast<int>(int64_t{status->m_CurrentFrame} * 100 /
                                               status->m_FrameCount));
            }
            return false;
        },
        -1);
    // When interrupted, the encoders end with this process; what they wrote goes with the folder.
    if (g_Interrupted.load()) return Fail(folder, "\n", mervane::kRecordingCancelled);
    progress.Done();
    const int32_t result = CLI_BIND(GetRecordingResult)();
    if (result != mervane::kRecordingOk || session.transcodeFailed) {
        // When the result code is zero, a failed transcode is reported as
        // kRecordingTranscodeFailed.
        return Fail(folder, "", result ? result : mervane::kRecordingTranscodeFailed);
    }
    return 0;
}

// The page: the template's files, poster.png, the advertisement and index.html. Its path is
// printed; when it cannot be made, the videos stay where they are.
int Publish(const char16_t* folder) {
    char16_t page[kPathUnits] = {};
    // The page path comes back in page, zeroed beforehand.
    CLI_BIND(PublishPage)(1, page);
    const int32_t published = CLI_BIND(GetPublishResult)();
    if (published != mervane::kPublishOk) {
        std::fprintf(g_Err, "reelwright-cli: %s: %s\n", mervane::ToUtf8(folder).c_str(),
                     PublishText(published));
        return 1;
    }
    // This path is the only text written to standard output by the conversion.
    std::fprintf(g_Out, "%s\n", mervane::ToUtf8(mervane::View(page)).c_str());
    return 0;
}

}  // namespace

int RunConvert(const ConvertOptions& options) {
    StartEngine();
    // A movie on the web is downloaded first, into a temporary file removed at the end.
    ConvertOptions o = options;
    std::unique_ptr<DownloadedMovie> downloaded;
    if (IsWebAddress(o.movie)) {
        downloaded = std::make_unique<DownloadedMovie>(o.movie);
        // An empty path means no download took place, and the run ends with 1.
        if (downloaded->path().empty()) return 1;
        o.movie = downloaded->path();
    }
    // The quality choice reaches the engine through REELWRIGHT_QUALITY, replacing any value
    // already in the environment.
    if (!o.quality.empty()) ::setenv("REELWRIGHT_QUALITY", o.quality.c_str(), 1);
    Settings* settings = CLI_BIND(GetSettings)();
    if (!ApplySettings(o, settings)) return 1;
    // images lives until the function returns; its destructor removes the private folder holding
    // the grab and poster.
    PrivateImageFiles images;
    if (!images.Ready()) return 1;
    PageChoice page;
    if (!ChoosePage(o, *settings, images, &page) || !MakeOutputRoot(*settings)) return 1;
    {
        char reason[512] = {};
        // Without --input a null script is passed. On failure the engine writes its reason into
        // the 512-byte buffer.
        if (!CLI_BIND(SetInputScript)(o.input.empty() ? nullptr : o.input.c_str(), reason,
                                      sizeof reason)) {
            std::fprintf(g_Err, "reelwright-cli: %s\n", reason);
            return 1;
        }
    }

    // The preview: the movie opens as in the application, and the poster is taken from it.
    HeadlessSession session;
    TaskInfo* task = nullptr;
    // The preview session opens the movie and supplies task, which the movie checks and the poster
    // need. Any failure closes the session before returning.
    if (!session.Open(o.movie.c_str(), &task) || !CheckAgainstMovie(o, *task) ||
        !TakePoster(o, task, images)) {
        session.Close();
        return 1;
    }
    // Recording: the preview gives way to the recording player.
    session.Close();
    // The preview is closed and the player reset before the recording fields are set, and the
    // recording then starts on the same session.
    session.ResetPlayer();
    SetRecordingTask(o, page, task);
    // Timing starts after setup, so --timings reports the recording and the second pass
    // separately.
    const auto recordingStart = std::chrono::steady_clock::now();
    const char16_t* folder = nullptr;
    double movieSeconds = 0;
    if (Record(o, session, *task, &folder, &movieSeconds) != 0) return 1;
    const auto recordingEnd = std::chrono::steady_clock::now();
    if (Transcode(session, folder) != 0) return 1;
    if (o.timings) {
        using Seconds = std::chrono::duration<double>;
        const auto end = std::chrono::steady_clock::now();
        std::fprintf(g_Err, "recording %.2f s (movie %.2f s), second pass %.2f s\n",
                     Seconds(recordingEnd - recordingStart).count(), movieSeconds,
                     Seconds(end - recordingEnd).count());
    }
    // Publishing comes last, and its result is the run's exit code.
    return Publish(folder);
}

}  // namespace cli
