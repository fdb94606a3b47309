// Writes a real JPEG file with an Exif date taken, for the roads of the real program:
//   write_dated_photo FILE "YYYY:MM:DD HH:MM:SS"
#include "tests/shot_time/shot_time_fixtures.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_dated_photo FILE DATE\n");
        return 2;
    }
    namespace fx = shot_fixtures;
    fx::TTiff tiff;
    tiff.ifd0 = {fx::Ascii(fx::kMake, argv[1])}; // each file's bytes its own
    tiff.exif = fx::Shot(argv[2]);
    std::ofstream(argv[1], std::ios::binary) << fx::Jpeg(fx::Tiff(tiff));
    return 0;
}
