// Asset generator, maps group (stand-in until the pre-rendered objects issue
// lands): a disc-shaped map per pair and a moving gradient film clip.
#include <cmath>

#include "assets/gen/common/gen_common.h"

namespace {
void disc_map(const std::string& dir, const std::string& name, int radius) {
    bytes coords(320 * 200 * 2), shade(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int dx = x - 160, dy = y - 100;
            const size_t i = size_t(y) * 320 + x;
            uint16_t c = 0xFFFF;
            if (dx * dx + dy * dy < radius * radius) c = uint16_t(((dy + 128) & 255) << 8 | ((dx + 128) & 255));
            coords[2 * i] = uint8_t(c & 0xFF);
            coords[2 * i + 1] = uint8_t(c >> 8);
            shade[i] = uint8_t(255 - std::min(255, (dx * dx + dy * dy) / 40));
        }
    write_item(dir, name + "_coords", coords);
    write_item(dir, name + "_shade", shade);
}
}  // namespace

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-maps");
    disc_map(dir, "skull_map_1", 60);
    disc_map(dir, "skull_map_2", 66);
    disc_map(dir, "gargoyle_map_1", 85);
    disc_map(dir, "gargoyle_map_2", 100);
    disc_map(dir, "cathedral_map_1", 78);
    disc_map(dir, "cathedral_map_2", 80);
    bytes film(29 * 65536);
    for (int f = 0; f < 29; ++f)
        for (int i = 0; i < 65536; ++i) film[size_t(f) * 65536 + i] = uint8_t((i / 256 + f * 8) & 0xFF);
    write_item(dir, "film_clip", film);
    return 0;
}
