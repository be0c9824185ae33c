// What a converted file holds, decoded by FFmpeg's command-line tools: its sound as samples and
// its pictures with their times.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

inline constexpr int kSampleRate = 44100;

// The left channel of a file's sound, decoded to 44.1 kHz 16-bit; scratch is a folder for the
// decoded bytes.
std::vector<int16_t> LeftChannel(const std::string& file, const std::string& scratch);

// The first sample at or after `from` whose magnitude reaches `level`, or -1.
int64_t Onset(const std::vector<int16_t>& samples, size_t from, int level);

// The pictures of a file as (output frame at fps, mean brightness 0..255) pairs, in file order.
// Theora stores only pictures that change (and a key picture now and then), each with its time.
std::vector<std::pair<int64_t, uint8_t>> Pictures(const std::string& file,
                                                  const std::string& scratch, int fps);

}  // namespace testing_support
