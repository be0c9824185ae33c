/*
 * Parses the picture adjustment options using a table that pairs each option name with a member
 * pointer into Adjustments and its allowed range. It also copies a filled Adjustments into a
 * TaskInfo. The parser looks at one argument per call, so callers can mix it into their own option
 * loops. The copy writes every task field through std::atomic_ref.
 */
#include "cli/Adjustments.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/Engine.h"

namespace cli {
namespace {

// One table row holds the option text, the Adjustments member it fills and the inclusive bounds
// its value must lie in. The parser writes through the member pointer, so a new adjustment needs a
// row here and a line in SetTaskAdjustments.
struct RangedOption {
    const char* name;
    int32_t Adjustments::*field;
    int32_t low, high;
};

// Brightness and contrast keep the command line's wider contrast range; the others are the
// effects dialog's slider ranges.
constexpr RangedOption kOptions[] = {
    {"--brightness", &Adjustments::brightness, -100, 100},
    {"--contrast", &Adjustments::contrast, -100, 100},
    {"--hue", &Adjustments::hue, -90, 90},
    {"--saturation", &Adjustments::saturation, -50, 50},
    {"--lightness", &Adjustments::lightness, -50, 50},
    {"--blur", &Adjustments::blur, 0, 100},
    {"--sharpen-radius", &Adjustments::sharpenRadius, 0, 100},
    {"--sharpen-amount", &Adjustments::sharpenAmount, 0, 50},
    {"--tint-hue", &Adjustments::tintHue, -90, 90},
    {"--tint-amount", &Adjustments::tintAmount, -50, 50},
    {"--cyan-red", &Adjustments::cyanRed, -50, 50},
    {"--magenta-green", &Adjustments::magentaGreen, -50, 50},
    {"--yellow-blue", &Adjustments::yellowBlue, -50, 50},
    {"--highlight", &Adjustments::highlight, 0, 50},
    {"--midtone", &Adjustments::midtone, 0, 50},
    {"--shadow", &Adjustments::shadow, 0, 50},
    {"--exposure", &Adjustments::exposure, -100, 100},
    {"--density", &Adjustments::density, -100, 100},
    {"--white-saturation", &Adjustments::whiteSaturation, 0, 100},
    {"--black-saturation", &Adjustments::blackSaturation, 0, 100},
};

// The two Store overloads let SetTaskAdjustments write each value whatever the task field's type,
// int32_t or float. The float one converts the whole number first, so 25 is stored as 25.0f.
void Store(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value);
}

void Store(float& field, int32_t value) {
    std::atomic_ref<float>(field).store(static_cast<float>(value));
}

}  // namespace

// Written by hand: each range here matches the kOptions row of the same name, so a range changed
// in the table needs the same change in this text.
const char* const kAdjustmentUsage =
    "  --brightness -100..100   --contrast -100..100\n"
    "  --hue -90..90 (x2 degrees)   --saturation -50..50   --lightness -50..50\n"
    "  --blur 0..100 (radius in pixels) [--blur-expand-edge]\n"
    "  --sharpen-radius 0..100   --sharpen-amount 0..50\n"
    "  --tint-hue -90..90   --tint-amount -50..50\n"
    "  --cyan-red -50..50   --magenta-green -50..50   --yellow-blue -50..50\n"
    "  --highlight 0..50   --midtone 0..50   --shadow 0..50   (levels)\n"
    "  --exposure -100..100   --density -100..100\n"
    "  --white-saturation 0..100   --black-saturation 0..100\n";

OptionResult ParseAdjustmentOption(int argc, char** argv, int& i, Adjustments* adjustments) {
    const char* arg = argv[i];
    // The one adjustment that is a bare flag takes no value, so it is matched before the table and
    // leaves i where it is.
    if (std::strcmp(arg, "--blur-expand-edge") == 0) {
        adjustments->blurExpandEdge = true;
        return OptionResult::Taken;
    }
    for (const RangedOption& option : kOptions) {
        if (std::strcmp(arg, option.name) != 0) continue;
        long value = 0;
        bool good = i + 1 < argc;
        if (good) {
            const char* text = argv[i + 1];
            char* end = nullptr;
            // errno is cleared so that a value strtol saturates is caught rather than read as
            // LONG_MAX. *text rejects an empty argument and !*end rejects trailing text, so "12px"
            // fails.
            errno = 0;
            value = std::strtol(text, &end, 10);
            good = *text && !*end && errno == 0 && value >= option.low && value <= option.high;
        }
        if (!good) {
            std::fprintf(g_Err, "reelwright-cli: %s takes a whole number from %d to %d\n",
                         option.name, option.low, option.high);
            return OptionResult::Bad;
        }
        // The range check keeps value within int32_t, so the cast cannot change it. For "--hue
        // -30" the hue becomes -30 and i moves onto "-30", which the caller's loop then steps
        // past.
        adjustments->*option.field = static_cast<int32_t>(value);
        ++i;
        return OptionResult::Taken;
    }
    // NotMine leaves i untouched so the caller can try its own options on the same argument.
    return OptionResult::NotMine;
}

void SetTaskAdjustments(const Adjustments& a, TaskInfo* task) {
    Store(task->m_Brightness, a.brightness);
    Store(task->m_Contrast, a.contrast);
    Store(task->m_Hue, a.hue);
    Store(task->m_Saturation, a.saturation);
    Store(task->m_Lightness, a.lightness);
    Store(task->m_BlurRadius, a.blur);
    // The flag is written as -1 for true and 0 for false.
    Store(task->m_bBlurExpandEdge, a.blurExpandEdge ? -1 : 0);
    Store(task->m_SharpenRadius, a.sharpenRadius);
    Store(task->m_SharpenAmount, a.sharpenAmount);
    Store(task->m_TintHue, a.tintHue);
    Store(task->m_TintAmount, a.tintAmount);
    Store(task->m_Highlight, a.highlight);
    Store(task->m_Midtone, a.midtone);
    Store(task->m_Shadow, a.shadow);
    Store(task->m_CyanRed, a.cyanRed);
    Store(task->m_MagentaGreen, a.magentaGreen);
    Store(task->m_YellowBlue, a.yellowBlue);
    Store(task->m_Exposure, a.exposure);
    Store(task->m_Density, a.density);
    Store(task->m_WhiteSaturation, a.whiteSaturation);
    Store(task->m_BlackSaturation, a.blackSaturation);
}

}  // namespace cli
