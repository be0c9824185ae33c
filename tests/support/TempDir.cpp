#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/reelwright-test-XXXXXX";
    if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    path_ = base;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {
constexpr const char* kIsolatedVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                              "XDG_RUNTIME_DIR"};
}

IsolatedHome::IsolatedHome() {
    for (const char* name : kIsolatedVariables) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? old : std::string("\x01unset"));
    }
    ::setenv("HOME", dir_.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.File(".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File(".local/share").c_str(), 1);
    std::filesystem::create_directories(dir_.File("run"));
    ::setenv("XDG_RUNTIME_DIR", dir_.File("run").c_str(), 1);
}

IsolatedHome::~IsolatedHome() {
    for (const auto& [name, value] : saved_) {
        if (value == "\x01unset") {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testing_support
