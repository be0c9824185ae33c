/*
 * Starts the engine and carries out two read-only commands: listing the page templates and
 * describing a movie. It also holds PrivateImageFiles, which makes a private temporary folder,
 * points the engine's grab and poster picture paths into it, and deletes it when destroyed.
 * RunTemplates and RunInfo call StartEngine before any other engine call.
 */
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/Engine.h"
#include "engine/core/WideString.h"

namespace cli {

void StartEngine() {
    // The sizes of Settings and TaskInfo as this program compiles them are handed to the engine
    // first, ahead of the three initialisation calls.
    CLI_BIND(CheckRecordSizes)(sizeof(Settings), sizeof(TaskInfo));
    CLI_BIND(InitEnvironment)();
    CLI_BIND(InitPaths)();
    CLI_BIND(InitEngine)();
}

PrivateImageFiles::PrivateImageFiles() {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path. Trailing slashes are dropped, keeping a
    // lone "/", so "/var/tmp//" gives "/var/tmp/reelwright-cli-XXXXXX".
    std::string pattern = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
    pattern += "/reelwright-cli-XXXXXX";
    // mkdtemp rewrites the XXXXXX in the string's own buffer, so pattern holds the created
    // folder's name on success. On failure folder_ stays empty and the destructor removes nothing.
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(g_Err, "reelwright-cli: no private folder for the poster picture in %s\n",
                     pattern.c_str());
        return;
    }
    folder_ = pattern;
    const std::u16string grabPath = mervane::FromUtf8(grab());
    const std::u16string posterPath = mervane::FromUtf8(poster());
    // A nonzero return from SetImagePaths is reported as the folder name being too long for the
    // engine.
    ready_ = CLI_BIND(SetImagePaths)(grabPath.c_str(), posterPath.c_str()) == 0;
    if (!ready_) {
        std::fprintf(g_Err, "reelwright-cli: the folder name %s is too long for the engine\n",
                     folder_.c_str());
    }
}

PrivateImageFiles::~PrivateImageFiles() {
    if (folder_.empty()) return;
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, error);
}

bool PrivateImageFiles::UsePoster(const std::string& path) {
    // Only the poster path changes; the grab path still points into the private folder.
    const std::u16string grabPath = mervane::FromUtf8(grab());
    const std::u16string posterPath = mervane::FromUtf8(path);
    return CLI_BIND(SetImagePaths)(grabPath.c_str(), posterPath.c_str()) == 0;
}

int RunTemplates() {
    StartEngine();
    const int32_t count = CLI_BIND(GetTemplateCount)();
    if (count <= 0) {
        std::fprintf(g_Err, "reelwright-cli: no page templates are installed (Templates/Templates.lst)\n");
        return 1;
    }
    auto get = CLI_BIND(GetTemplate);
    std::fprintf(g_Out, "index\tname\tadvertisement\n");
    for (int32_t i = 0; i < count; ++i) {
        const TemplateInfo* entry = get(i);
        std::fprintf(g_Out, "%d\t%s\t%s\n", i, mervane::ToUtf8(mervane::View(entry->m_Name)).c_str(),
                     entry->m_bHasAd ? "yes" : "no");
    }
    return 0;
}

namespace {

// An 8.8 frame rate as exact decimal text: 12.5, 29.96875, 24.
std::string FormatFrameRate(int integer, int fraction) {
    std::string text = std::to_string(integer);
    if (fraction == 0) return text;
    // fraction/256 = fraction * 390625 / 10^8, exact in eight decimals.
    char digits[16];
    // Fraction 248 gives 96875000, trimmed to 96875, so 29 with 248 prints 29.96875. Padding to
    // eight digits keeps fraction 1 as 0.00390625.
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
    // Only the low 24 bits are printed, always as six hex digits.
    std::fprintf(g_Out, "background: #%06x\n", static_cast<unsigned>(info.BkColor) & 0xFFFFFF);
    const int32_t actionScript = CLI_BIND(ReadSwfActionScript)(path.c_str());
    // Zero or a negative result prints no actionscript line; 3 prints "3" and any other positive
    // value prints "1/2".
    if (actionScript > 0) {
        std::fprintf(g_Out, "actionscript: %s\n", actionScript == 3 ? "3" : "1/2");
    }
    return 0;
}

}  // namespace cli
