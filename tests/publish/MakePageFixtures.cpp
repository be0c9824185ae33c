// Writes the fixtures of the page tests into a folder: movie.swf (320 x 240 at 25 fps, two
// seconds; the first five frames show only the blue stage, then a yellow square crosses it) and
// ad.png (a 468 x 60 banner whose right half is half transparent).
#include <cstdio>
#include <string>

#include "engine/imaging/Encoders.h"
#include "engine/imaging/Picture.h"
#include "flash/swf/ShapeBuilder.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<uint8_t> Movie() {
    using namespace flash::swf;
    constexpr int kFrames = 50;
    testing_support::MovieBuilder movie(320, 240, 25, kFrames);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x2060C0)});
    ShapeBuilder square;
    square.Fill1(square.AddSolidFill(Rgba::FromRgb(0xF0C020))).Rectangle(0, 0, 1200, 1200);
    movie.Add(square.Build(1));
    for (int f = 0; f < kFrames; ++f) {
        if (f >= 5) {
            Matrix m;
            m.tx = (f - 5) * 120;
            m.ty = 1800;
            movie.Place(1, f == 5 ? std::optional<uint16_t>(1) : std::nullopt, f > 5, m);
        }
        movie.ShowFrame();
    }
    return movie.Write();
}

mervane::Picture Banner() {
    mervane::Picture banner = mervane::MakePicture(468, 60);
    for (int32_t y = 0; y < banner.height; ++y) {
        uint8_t* row = banner.Row(y);
        for (int32_t x = 0; x < banner.width; ++x) {
            const bool stripe = ((x + y) / 12) % 2 == 0;
            row[4 * x + 0] = stripe ? 0x30 : 0xE0;  // B
            row[4 * x + 1] = stripe ? 0x90 : 0x50;  // G
            row[4 * x + 2] = stripe ? 0x20 : 0x40;  // R
            row[4 * x + 3] = x < banner.width / 2 ? 255 : 128;
        }
    }
    banner.hasAlpha = true;
    return banner;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make-page-fixtures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    mervane::StartImaging();
    const bool movie = testing_support::WriteBytes(folder + "/movie.swf", Movie());
    const bool banner =
        mervane::SavePicture(Banner(), folder + "/ad.png", mervane::g_ImageEncoderSlots[4].data());
    if (!movie || !banner) {
        std::fprintf(stderr, "make-page-fixtures: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
