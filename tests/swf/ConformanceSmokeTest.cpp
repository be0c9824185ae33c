// Reads every test.swf of the shared conformance folder (when it exists on this machine; nothing
// is copied from it): each must load without crashing, and each movie that reads cleanly must
// come back equal after writing and reading it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "flash/swf/Reader.h"
#include "flash/swf/Writer.h"
#include "tests/support/TempDir.h"

namespace flash::swf {
namespace {

std::filesystem::path ConformanceFolder() {
    const char* env = std::getenv("REELWRIGHT_CONFORMANCE");
    return env ? env : "/work/shared/conformance";
}

TEST(SwfConformanceSmoke, EveryMovieLoadsAndCleanOnesRoundTrip) {
    const std::filesystem::path root = ConformanceFolder();
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) GTEST_SKIP() << root << " not present";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (entry.is_regular_file() && entry.path().filename() == "test.swf") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    size_t valid = 0, clean = 0, roundTrips = 0;
    for (const auto& path : files) {
        const std::vector<uint8_t> bytes = testing_support::ReadBytes(path.string());
        const Movie movie = ReadMovie(bytes);
        valid += movie.valid;
        if (!movie.Clean()) {
            for (const auto& e : movie.errors) {
                std::printf("  %s: %s\n", path.string().c_str(), e.ToString().c_str());
            }
            continue;
        }
        ++clean;
        const Movie again = ReadMovie(WriteMovie(movie.header, movie.tags));
        if (again.Clean() && again.tags == movie.tags) {
            ++roundTrips;
        } else {
            ADD_FAILURE() << path << " does not survive writing and reading back";
        }
    }
    std::printf("conformance movies: %zu, valid: %zu, read cleanly: %zu, round trips: %zu\n",
                files.size(), valid, clean, roundTrips);
    RecordProperty("movies", static_cast<int>(files.size()));
    RecordProperty("clean", static_cast<int>(clean));
    EXPECT_EQ(valid, files.size());
}

}  // namespace
}  // namespace flash::swf
