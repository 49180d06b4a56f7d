// Asset generator, pictures group (stand-in until the pictures issue lands):
// plain gradients of the right sizes and value conventions.
#include <cstdlib>

#include "assets/gen/common/gen_common.h"

namespace {
bytes gradient(int width, int height) {
    bytes out(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = uint8_t((x + y) & 0xFF);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-pictures");
    for (const char* name : {"title_picture", "rose_picture", "portrait_1", "portrait_2", "portrait_3"})
        write_item(dir, name, gradient(320, 200));
    for (const char* name : {"strip_1", "strip_2", "strip_3"}) write_item(dir, name, gradient(512, 80));
    bytes wide = gradient(800, 200);
    wide.push_back(0);
    wide.push_back(0);
    write_item(dir, "wide_background", wide);
    bytes mask(800 * 200, 255);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 800; ++x)
            if (x % 100 < 30) mask[size_t(y) * 800 + x] = 0;
    write_item(dir, "tree_mask", mask);
    bytes frame(320 * 200, 255);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 40 || x >= 280 || y < 30 || y >= 170) frame[size_t(y) * 320 + x] = 100;
    write_item(dir, "rose_frame", frame);
    bytes ornament(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ornament[size_t(y) * 256 + x] = ((x ^ y) & 32) ? 255 : 0;
    write_item(dir, "ornament_texture", ornament);
    bytes lettering(256 * 1256);
    for (int y = 256; y < 1000; ++y)
        for (int x = 0; x < 256; ++x) lettering[size_t(y) * 256 + x] = ((x / 16 + y / 16) & 1) ? 255 : 0;
    write_item(dir, "lettering_strip", lettering);
    return 0;
}
