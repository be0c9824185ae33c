// Reads every test.swf of the shared conformance folder beside the project (nothing is copied
// from it; CI fails without it, a developer's machine skips): each must load, and what was read
// of it must come back equal after writing and reading it again (clean when it read cleanly).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "flash/swf/Reader.h"
#include "flash/swf/Writer.h"
#include "tests/support/TempDir.h"

namespace flash::swf {
namespace {

// REELWRIGHT_CONFORMANCE, else ../shared/conformance beside the project.
std::filesystem::path ConformanceFolder() {
    const char* env = std::getenv("REELWRIGHT_CONFORMANCE");
    if (env && *env) return env;
    return (std::filesystem::path(REELWRIGHT_SOURCE_DIR) / ".." / "shared" / "conformance")
        .lexically_normal();
}

TEST(SwfConformanceSmoke, EveryMovieLoadsAndRoundTrips) {
    const std::filesystem::path root = ConformanceFolder();
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        // A developer's machine may lack the folder; CI must have it.
        const char* ci = std::getenv("CI");
        if (ci && *ci) FAIL() << "the conformance folder " << root << " is missing";
        GTEST_SKIP() << "the conformance folder " << root << " is missing";
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (entry.is_regular_file() && entry.path().filename() == "test.swf") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no test.swf under " << root;
    size_t valid = 0, clean = 0, roundTrips = 0;
    for (const auto& path : files) {
        const std::vector<uint8_t> bytes = testing_support::ReadBytes(path.string());
        const Movie movie = ReadMovie(bytes);
        EXPECT_TRUE(movie.valid) << path << " does not load";
        valid += movie.valid;
        if (movie.Clean()) {
            ++clean;
        } else {
            for (const auto& e : movie.errors) {
                std::printf("  %s: %s\n", path.string().c_str(), e.ToString().c_str());
            }
        }
        // What was read survives writing and reading again, damaged parts (kept as raw bytes)
        // included; a movie that read cleanly comes back clean.
        const Movie again = ReadMovie(WriteMovie(movie.header, movie.tags));
        if (again.tags == movie.tags && (again.Clean() || !movie.Clean())) {
            ++roundTrips;
        } else {
            ADD_FAILURE() << path << " does not survive writing and reading back";
        }
    }
    std::printf("conformance movies: %zu, valid: %zu, read cleanly: %zu, round trips: %zu\n",
                files.size(), valid, clean, roundTrips);
    RecordProperty("movies", static_cast<int>(files.size()));
    RecordProperty("clean", static_cast<int>(clean));
}

}  // namespace
}  // namespace flash::swf
