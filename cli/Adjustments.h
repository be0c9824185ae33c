// The picture adjustments as command-line options, shared by grab and convert: one option per
// adjustment field of the task, each with the range of the desktop application's effects dialog.
#pragma once

#include <cstdint>

#include "mervane/Records.h"

namespace cli {

struct Adjustments {
    int32_t brightness = 0, contrast = 0;
    int32_t hue = 0, saturation = 0, lightness = 0;
    int32_t blur = 0;
    bool blurExpandEdge = false;
    int32_t sharpenRadius = 0, sharpenAmount = 0;
    int32_t tintHue = 0, tintAmount = 0;
    int32_t cyanRed = 0, magentaGreen = 0, yellowBlue = 0;
    int32_t highlight = 0, midtone = 0, shadow = 0;
    int32_t exposure = 0, density = 0;
    int32_t whiteSaturation = 0, blackSaturation = 0;
};

enum class OptionResult { NotMine, Taken, Bad };

// Looks at argv[i]: an adjustment option with its value is stored and i moves past the value;
// a value outside the option's range (or not a whole number, or missing) prints
// "reelwright-cli: --NAME takes a whole number from LOW to HIGH" and gives Bad.
OptionResult ParseAdjustmentOption(int argc, char** argv, int& i, Adjustments* adjustments);

// Writes every adjustment into the task, each field as an interlocked word (the preview player
// may be reading them).
void SetTaskAdjustments(const Adjustments& adjustments, TaskInfo* task);

// The options' lines for the usage text.
extern const char* const kAdjustmentUsage;

}  // namespace cli
