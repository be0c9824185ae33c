// The command line's view of the engine: every function bound by ordinal from the engine's
// table. A missing entry stops the program with a clear message instead of a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "mervane/Exports.h"

namespace cli {

// Output streams the command line was started with. The engine's log takes over the process's
// standard output and error once it is opened, so reports go through these.
extern FILE* g_Out;
extern FILE* g_Err;

template <typename F>
F Bind(int ordinal, const char* name) {
    MervaneFunction entry =
        ordinal > 0 && ordinal < kMervaneOrdinalCount ? g_MervaneOrdinals[ordinal] : nullptr;
    if (!entry) {
        std::fprintf(g_Err, "reelwright-cli: the engine does not offer %s (ordinal %d)\n", name,
                     ordinal);
        std::exit(1);
    }
    return reinterpret_cast<F>(entry);
}

#define CLI_BIND(name) ::cli::Bind<PFN_##name>(kOrd##name, #name)

// Engine start-up as a command-line host needs it: record sizes, log and report, paths and
// stored records. It never registers as an instance and never stores settings or history.
void StartEngine();

int RunInfo(const char* moviePath);

struct GrabOptions {
    const char* movie = nullptr;
    const char* out = nullptr;
    int32_t frame = -1;
    int32_t brightness = 0;
    int32_t contrast = 0;
    const char* watermark = nullptr;
};
bool ParseGrab(int argc, char** argv, GrabOptions* options);
int RunGrab(const GrabOptions& options);

struct PlayOptions {
    const char* movie = nullptr;
    double seconds = 0;  // 0: the movie's own length
    bool fullSpeed = false;
};
bool ParsePlay(int argc, char** argv, PlayOptions* options);
int RunPlay(const PlayOptions& options);

}  // namespace cli
