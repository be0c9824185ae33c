// Writes the demo movie bundled with Reelwright: 640x480 at 25 frames per second, ten seconds.
#include <cstdio>

#include "flash/swf/Writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo OUT.swf\n");
        return 2;
    }
    using namespace flash::swf;
    MovieHeader header;
    header.version = 10;
    header.frameSize = {0, 640 * 20, 0, 480 * 20};
    header.frameRate = 25 << 8;
    header.compression = Compression::Zlib;
    MovieWriter movie(header);
    movie.SetBackgroundColor(0x1E2A38);
    for (int frame = 0; frame < 250; ++frame) movie.ShowFrame();
    if (!WriteFile(argv[1], movie.Finish())) {
        std::fprintf(stderr, "make-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
