/*
 * Decodes a converted file with ffmpeg and ffprobe into plain numbers the timing tests compare:
 * the left channel as 16-bit samples, and each picture as one grey byte paired with a frame index.
 * Each helper writes its decoded bytes to a fixed name in the scratch folder and reads them back,
 * so calls sharing a folder overwrite each other's file. A failed tool is recorded as a gtest
 * failure, not thrown, leaving a short or empty result.
 */
#include "tests/cli/MediaFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/Process.h"

namespace testing_support {

std::vector<int16_t> LeftChannel(const std::string& file, const std::string& scratch) {
    const std::string raw = scratch + "/sound.raw";
    // Forcing two channels at 44100 Hz yields interleaved left and right pairs at the rate the
    // tests count in, so sample index i is time i / 44100 s.
    auto result = RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file, "-vn", "-f",
                              "s16le", "-ac", "2", "-ar", "44100", raw});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> left;
    int16_t pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair))) left.push_back(pair[0]);
    return left;
}

int64_t Onset(const std::vector<int16_t>& samples, size_t from, int level) {
    for (size_t i = from; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) >= level) return int64_t(i);
    }
    return -1;
}

std::vector<std::pair<int64_t, uint8_t>> Pictures(const std::string& file,
                                                  const std::string& scratch, int fps) {
    const std::string raw = scratch + "/pixels.raw";
    auto decoded =
        RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file, "-an", "-fps_mode",
                    "passthrough", "-vf", "scale=1:1,format=gray", "-f", "rawvideo", raw});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    auto times = RunProcess({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v",
                             "-show_entries", "frame=pts_time", "-of", "csv=p=0", file});
    EXPECT_EQ(times.exitCode, 0) << times.err;
    std::ifstream in(raw, std::ios::binary);
    std::istringstream lines(times.out);
    std::vector<std::pair<int64_t, uint8_t>> pictures;
    std::string line;
    char level;
    while (std::getline(lines, line)) {
        // A picture with side data gets a trailing field and a line of its own for the data.
        if (line.empty() || line[0] == ',') continue;
        if (!in.get(level)) break;
        // A time is turned into a frame index at fps: 0.52 s at 25 fps gives frame 13.
        pictures.emplace_back(std::llround(std::atof(line.c_str()) * fps), uint8_t(level));
    }
    return pictures;
}

}  // namespace testing_support
