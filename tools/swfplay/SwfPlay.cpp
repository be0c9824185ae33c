// swfplay: plays a SWF movie headless through the Flash control, the way the engine hosts it,
// and writes pictures of its frames.
//
//   swfplay MOVIE.swf [--frames N] [--size WxH] [--png OUT.png] [--png-dir DIR] [--trace FILE]
//                     [--wav OUT.wav] [--quality low|medium|high|best] [--input EVENTS.json]
//                     [--verbose]
//
// --input replays mouse and keyboard events (flash/control/InputScript.h): after each frame the
// events up to the next "Wait" are sent, positions in stage pixels.
//
// The clock runs at the movie's own frame rate: frame k (1-based) is shown after the timer's
// frame time reaches the start of that frame, so each step advances exactly one movie frame.
// Without --frames the main timeline's frames are played once.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/text/Utf.h"
#include "flash/control/Control.h"
#include "flash/control/InputScript.h"
#include "flash/swf/Reader.h"
#include "tools/swfplay/HeadlessSite.h"
#include "tools/swfplay/PngFile.h"
#include "tools/swfplay/WavEndpoint.h"

namespace {

using namespace flash;

struct Options {
    std::string movie;
    long frames = 0;  // 0: the movie's own frame count
    int width = 0;    // 0: the movie's own size
    int height = 0;
    std::string png;
    std::string pngDir;
    std::string wav;  // the movie's sound of the frames played
    std::string trace;
    std::string quality;  // the control's Quality2 setting; empty: its default
    std::string input;    // scripted input
    bool verbose = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: swfplay MOVIE.swf [--frames N] [--size WxH] [--png OUT.png] "
                 "[--png-dir DIR] [--trace FILE] [--wav OUT.wav] [--quality low|medium|high|best] "
                 "[--input EVENTS.json] [--verbose]\n");
}

bool ParseSize(const char* text, int& width, int& height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (!end || (*end != 'x' && *end != 'X')) return false;
    const long h = std::strtol(end + 1, &end, 10);
    if (!end || *end || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = int(w);
    height = int(h);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--frames") {
            const char* v = value();
            char* end = nullptr;
            options.frames = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end || options.frames <= 0 || options.frames > 1000000) {
                std::fprintf(stderr, "swfplay: --frames needs a positive number\n");
                return false;
            }
        } else if (arg == "--size") {
            const char* v = value();
            if (!v || !ParseSize(v, options.width, options.height)) {
                std::fprintf(stderr, "swfplay: --size needs WIDTHxHEIGHT\n");
                return false;
            }
        } else if (arg == "--png" || arg == "--png-dir" || arg == "--trace" || arg == "--wav" ||
                   arg == "--input") {
            const char* v = value();
            if (!v) {
                std::fprintf(stderr, "swfplay: %s needs a path\n", arg.c_str());
                return false;
            }
            (arg == "--png"       ? options.png
             : arg == "--png-dir" ? options.pngDir
             : arg == "--wav"     ? options.wav
             : arg == "--input"   ? options.input
                                  : options.trace) = v;
        } else if (arg == "--quality") {
            const char* v = value();
            const std::string q = v ? v : "";
            if (q != "low" && q != "medium" && q != "high" && q != "best") {
                std::fprintf(stderr, "swfplay: --quality needs low, medium, high or best\n");
                return false;
            }
            options.quality = q;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            std::exit(0);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "swfplay: unknown option %s\n", arg.c_str());
            return false;
        } else if (options.movie.empty()) {
            options.movie = arg;
        } else {
            std::fprintf(stderr, "swfplay: more than one movie given\n");
            return false;
        }
    }
    if (options.movie.empty()) {
        Usage();
        return false;
    }
    return true;
}

// Trace lines go to a file; problems to stderr with --verbose.
class Output final : public IFlashOutput {
public:
    Output(FILE* trace, bool verbose) : trace_(trace), verbose_(verbose) {}
    void OnTrace(const char* line) override {
        if (trace_) std::fprintf(trace_, "%s\n", line);
    }
    void OnLog(const char* message) override {
        if (verbose_) std::fprintf(stderr, "swfplay: %s\n", message);
    }

private:
    FILE* trace_;
    bool verbose_;
};

// The control's interfaces, released in reverse order of acquisition.
struct Control {
    IShockwaveFlash* flash = nullptr;
    IOleObject* object = nullptr;
    IOleInPlaceObjectWindowless* inPlace = nullptr;
    IViewObjectEx* view = nullptr;
    IFlashDiagnostics* diagnostics = nullptr;

    ~Control() {
        if (object) {
            object->SetClientSite(nullptr);
            object->Close(OLECLOSE_NOSAVE);
        }
        if (diagnostics) {
            diagnostics->SetOutput(nullptr);
            diagnostics->Release();
        }
        if (view) view->Release();
        if (inPlace) inPlace->Release();
        if (object) object->Release();
        if (flash) flash->Release();
    }
};

// A 44.1 kHz 16-bit stereo WAV file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    auto u32 = [&](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return std::fclose(f) == 0;
}

bool WriteFrame(IViewObjectEx* view, int width, int height, const std::string& path) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    DeviceContext dc{pixels.data(), width, height, width * 4};
    const HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, nullptr,
                                  nullptr, nullptr, 0);
    if (Failed(hr)) {
        std::fprintf(stderr, "swfplay: drawing failed (0x%x)\n", unsigned(hr));
        return false;
    }
    std::string error;
    if (!swfplay::WritePng(path, pixels.data(), width, height, width * 4, &error)) {
        std::fprintf(stderr, "swfplay: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Run(const Options& options) {
    // The header gives the stage size and frame rate (the control interface does not).
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(options.movie, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "swfplay: cannot open %s: %s\n", options.movie.c_str(),
                         std::strerror(errno));
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const swf::Movie header = swf::ReadMovie(bytes);
    if (!header.valid) {
        std::fprintf(stderr, "swfplay: %s is not a SWF movie%s%s\n", options.movie.c_str(),
                     header.errors.empty() ? "" : ": ",
                     header.errors.empty() ? "" : header.errors[0].message.c_str());
        return 1;
    }
    if (swf::UsesActionScript3(header)) {
        std::fprintf(stderr,
                     "swfplay: warning: this movie's scripts are ActionScript 3, which the player "
                     "does not run yet; the frames may be wrong\n");
    }
    std::vector<input::Event> events;
    if (!options.input.empty()) {
        std::string error;
        if (!input::ReadInputScript(options.input, &events, &error)) {
            std::fprintf(stderr, "swfplay: %s\n", error.c_str());
            return 1;
        }
    }
    const swf::TwipsRect stage = header.header.frameSize;
    const uint16_t rate = header.header.frameRate;
    int width = options.width;
    int height = options.height;
    if (!width) {
        width = std::clamp(int(std::lround((double(stage.xMax) - stage.xMin) / 20)), 1, 16384);
        height = std::clamp(int(std::lround((double(stage.yMax) - stage.yMin) / 20)), 1, 16384);
    }

    FILE* traceFile = nullptr;
    if (!options.trace.empty()) {
        traceFile = std::fopen(options.trace.c_str(), "w");
        if (!traceFile) {
            std::fprintf(stderr, "swfplay: cannot write %s: %s\n", options.trace.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    Output output(traceFile, options.verbose);
    int status = 0;
    {
        swfplay::HeadlessSite site;
        // With --wav, the player's sound thread renders into this endpoint (it must outlive the
        // control, whose release ends that thread).
        swfplay::WavEndpoint endpoint;
        if (!options.wav.empty()) endpoint.Install();
        Control control;
        if (Failed(CreateShockwaveFlash(0, IID_IShockwaveFlash,
                                        reinterpret_cast<void**>(&control.flash)))) {
            std::fprintf(stderr, "swfplay: cannot create the Flash control\n");
            if (traceFile) std::fclose(traceFile);
            return 1;
        }
        control.flash->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&control.object));
        control.flash->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                      reinterpret_cast<void**>(&control.inPlace));
        control.flash->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&control.view));
        control.flash->QueryInterface(IID_IFlashDiagnostics,
                                      reinterpret_cast<void**>(&control.diagnostics));
        control.diagnostics->SetOutput(&output);
        control.object->SetClientSite(&site);

        if (!options.quality.empty()) {
            control.flash->put_Quality2(text::FromUtf8(options.quality).c_str());
        }
        const std::u16string path = text::FromUtf8(options.movie);
        if (Failed(control.flash->put_Movie(path.c_str()))) {
            char reason[512] = {};
            control.diagnostics->GetLoadError(reason, sizeof reason);
            std::fprintf(stderr, "swfplay: %s: %s\n", options.movie.c_str(), reason);
            status = 1;
        } else {
            const Rect bounds{0, 0, width, height};
            control.inPlace->SetObjectRects(&bounds, &bounds);
            control.object->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, nullptr, &bounds);

            int32_t total = 1;
            control.flash->get_TotalFrames(&total);
            const long frames = options.frames ? options.frames : std::max<int32_t>(total, 1);
            if (!options.pngDir.empty()) mkdir(options.pngDir.c_str(), 0777);
            std::vector<int16_t> sound;  // 44.1 kHz stereo
            // Stage pixels to client pixels: the stage fitted into the picture (showAll).
            const double stageWidth = (double(stage.xMax) - stage.xMin) / 20;
            const double stageHeight = (double(stage.yMax) - stage.yMin) / 20;
            const auto toClient = [&](double& x, double& y) {
                input::StageToClient(stageWidth, stageHeight, width, height, x, y);
            };
            size_t nextEvent = 0;
            for (long frame = 1; frame <= frames && status == 0; ++frame) {
                if (frame > 1) {
                    // The first time at which frame - 1 whole frames are due; without a frame
                    // rate the control takes one frame per call.
                    const uint64_t time =
                        rate ? (uint64_t(frame - 1) * 256000u + rate - 1) / rate : uint64_t(frame);
                    site.Tick(static_cast<uint32_t>(time));
                }
                // The input of this frame: up to the next Wait.
                while (nextEvent < events.size()) {
                    const input::Event& event = events[nextEvent++];
                    if (event.kind == input::Event::Kind::Wait) break;
                    SendInputEvent(*control.inPlace, event, toClient);
                }
                if (!options.wav.empty()) {
                    // Frame k sounds until frame k + 1 is due: the samples up to that time.
                    auto samplesUntil = [&](long f) -> size_t {
                        return rate ? size_t(uint64_t(f) * 44100u * 256u / rate)
                                    : size_t(f) * 44100u / 12u;
                    };
                    endpoint.Take(samplesUntil(frame) - samplesUntil(frame - 1), sound);
                }
                if (!options.pngDir.empty()) {
                    char name[32];
                    std::snprintf(name, sizeof name, "/frame-%04ld.png", frame);
                    if (!WriteFrame(control.view, width, height, options.pngDir + name)) status = 1;
                }
            }
            if (status == 0 && !options.png.empty() &&
                !WriteFrame(control.view, width, height, options.png)) {
                status = 1;
            }
            if (status == 0 && !options.wav.empty() && !WriteWav(options.wav, sound)) {
                std::fprintf(stderr, "swfplay: cannot write %s\n", options.wav.c_str());
                status = 1;
            }
        }
    }
    if (traceFile && std::fclose(traceFile) != 0) {
        std::fprintf(stderr, "swfplay: cannot write %s\n", options.trace.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 1;
    return Run(options);
}
