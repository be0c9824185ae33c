#include <cinttypes>
#include <cstdio>
#include <string>

#include "cli/Engine.h"
#include "engine/core/WideString.h"

namespace cli {

void StartEngine() {
    CLI_BIND(CheckRecordSizes)(sizeof(Settings), sizeof(TaskInfo));
    CLI_BIND(InitEnvironment)();
    CLI_BIND(InitPaths)();
    CLI_BIND(InitEngine)();
}

namespace {

// An 8.8 frame rate as exact decimal text: 12.5, 29.96875, 24.
std::string FormatFrameRate(int integer, int fraction) {
    std::string text = std::to_string(integer);
    if (fraction == 0) return text;
    // fraction/256 = fraction * 390625 / 10^8, exact in eight decimals.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%08d", fraction * 390625);
    std::string decimals = digits;
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    return text + "." + decimals;
}

}  // namespace

int RunInfo(const char* moviePath) {
    StartEngine();
    swfinfo info{};
    std::u16string path = mervane::FromUtf8(moviePath);
    if (CLI_BIND(ReadSwfInfo)(path.c_str(), &info) != 0) {
        std::fprintf(g_Err, "Failed to open the file.\n");
        return 1;
    }
    std::fprintf(g_Out, "version: %d\n", info.Version);
    std::fprintf(g_Out, "file_length: %" PRIu32 "\n", static_cast<uint32_t>(info.FileLength));
    std::fprintf(g_Out, "width: %d\n", info.FrameWidth);
    std::fprintf(g_Out, "height: %d\n", info.FrameHeight);
    std::fprintf(g_Out, "frame_rate: %s\n",
                 FormatFrameRate(info.FrameRate, info.FrameRateRemainder).c_str());
    std::fprintf(g_Out, "frame_count: %d\n", info.FrameCount);
    std::fprintf(g_Out, "background: #%06x\n", static_cast<unsigned>(info.BkColor) & 0xFFFFFF);
    return 0;
}

}  // namespace cli
