// Shared pieces of the publishing tests: template text files as the engine reads them, and an
// application folder of their own for the engine's globals.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Startup.h"
#include "engine/core/WideString.h"
#include "engine/publish/Templates.h"
#include "tests/support/TempDir.h"

namespace testing_support {

// UTF-16LE text after a two-byte mark (the engine skips the mark unread, whatever it holds).
inline bool WriteUtf16(const std::string& path, std::u16string_view text,
                       const char mark[2] = "\xFF\xFE") {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(mark[0]), static_cast<uint8_t>(mark[1])};
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return WriteBytes(path, bytes);
}

// Points the engine's application folder at a fresh folder and empties the catalogue.
class AppFolder {
public:
    AppFolder() {
        mervane::CopyBounded(mervane::g_AppFolder, mervane::FromUtf8(dir_.Path()));
        std::filesystem::create_directories(Templates());
        mervane::g_Templates.clear();
        mervane::g_TemplateCount = 0;
    }
    ~AppFolder() {
        mervane::g_Templates.clear();
        mervane::g_TemplateCount = 0;
    }
    std::string Path() const { return dir_.Path(); }
    std::string Templates() const { return dir_.Path() + "/Templates"; }

private:
    TempDir dir_;
};

}  // namespace testing_support
