// A private folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points HOME and the XDG variables at a fresh folder for the life of the object, so tests never
// touch the user's own settings, log or folders.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    const std::string& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

}  // namespace testing_support
