#include "engine/core/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace mervane {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// An absolute folder from an XDG variable, or the fallback when unset or relative.
std::string XdgBase(const char* variable, const char* fallbackBelowHome) {
    std::string value = Env(variable);
    if (!value.empty() && value[0] == '/') return StripTrailingSlashes(value);
    return HomeFolder() + "/" + fallbackBelowHome;
}

// Reads XDG_<NAME>_DIR from user-dirs.dirs: a quoted value, "$HOME/..." or absolute.
std::string UserFolder(std::string_view name, const char* fallback) {
    std::ifstream file(ConfigHomeFolder() + "/user-dirs.dirs");
    std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::string line;
    std::string result;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            value = HomeFolder() + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        value = StripTrailingSlashes(value);
        // A user folder equal to home itself means "disabled"; use the fallback then.
        if (value != HomeFolder()) result = value;
    }
    if (result.empty()) result = HomeFolder() + "/" + fallback;
    MakeFolders(result);
    return result;
}

}  // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return StripTrailingSlashes(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string ConfigHomeFolder() { return XdgBase("XDG_CONFIG_HOME", ".config"); }
std::string DataHomeFolder() { return XdgBase("XDG_DATA_HOME", ".local/share"); }

std::string TempFolder() {
    std::string tmp = Env("TMPDIR");
    if (!tmp.empty() && tmp[0] == '/') return StripTrailingSlashes(tmp);
    return "/tmp";
}

std::string DocumentsFolder() { return UserFolder("DOCUMENTS", "Documents"); }
std::string VideosFolder() { return UserFolder("VIDEOS", "Videos"); }
std::string PicturesFolder() { return UserFolder("PICTURES", "Pictures"); }

std::string ExecutableFolder() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace mervane
