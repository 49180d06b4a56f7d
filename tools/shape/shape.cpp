// ombrolux-shape: draws a CGM clear-text drawing or a packed vector object
// into a PNG through the demo's own rasteriser.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/screen.h"
#include "platform/png_image.h"
#include "vector/cgm.h"
#include "vector/raster.h"

namespace {

constexpr const char* PROGRAM = "ombrolux-shape";
constexpr int MAX_SIDE = 8192;
constexpr double PI = 3.14159265358979323846;

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: %s IN -o OUT.png [--size WxH] [--scale PIXELS] [--angle DEGREES]\n"
                 "Draws IN (a CGM clear-text drawing, or a packed vector object) into OUT.png\n"
                 "through the demo's rasteriser, centred, in the object's own colours.\n"
                 "  --size WxH        picture size (default 320x200)\n"
                 "  --scale PIXELS    the object's radius in pixels (default: 45%% of the smaller side)\n"
                 "  --angle DEGREES   rotation, counter-clockwise (default 0)\n"
                 "  --help, --version\n",
                 PROGRAM);
}

[[noreturn]] void usage_error(const char* message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message);
    std::fprintf(stderr, "Try '%s --help'.\n", PROGRAM);
    std::exit(2);
}

bool parse_int(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < -1000000 || v > 1000000) return false;
    value = int(v);
    return true;
}

bool is_cgm(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char head[6] = {};
    const size_t got = std::fread(head, 1, 5, f);
    std::fclose(f);
    return got == 5 && std::strcmp(head, "BEGMF") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* in = nullptr;
    const char* out = nullptr;
    int width = PICTURE_WIDTH, height = PICTURE_HEIGHT, scale = -1;
    double angle = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(("option " + arg + " needs a value").c_str());
            return argv[++i];
        };
        if (arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", PROGRAM, OMBROLUX_VERSION);
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            out = value();
        } else if (arg == "--size") {
            const char* v = value();
            if (std::sscanf(v, "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > MAX_SIDE ||
                height > MAX_SIDE)
                usage_error("--size wants WxH, each 1..8192");
        } else if (arg == "--scale") {
            if (!parse_int(value(), scale) || scale < 0) usage_error("--scale wants a whole number of pixels");
        } else if (arg == "--angle") {
            char* end = nullptr;
            const char* v = value();
            angle = std::strtod(v, &end);
            if (end == v || *end || !std::isfinite(angle)) usage_error("--angle wants a number of degrees");
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            usage_error(("unknown option " + arg).c_str());
        } else if (!in) {
            in = argv[i];
        } else {
            usage_error("only one input file");
        }
    }
    if (!in || !out) usage_error("needs an input file and -o OUT.png");

    const char* error = nullptr;
    const vector_object* object = is_cgm(in) ? vobj_from_cgm(in, &error) : vobj_from_file(in, &error);
    if (!object) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, in, error ? error : "cannot read it");
        return 1;
    }

    // The rasteriser draws 320×200 pictures: a larger picture is drawn tile by
    // tile, moving the object under the tile.
    if (scale < 0) scale = std::min(width, height) * 45 / 100;
    const double radians = angle * PI / 180.0;
    const int32_t c = int32_t(std::lround(std::cos(radians) * 4096)), s = int32_t(std::lround(std::sin(radians) * 4096));
    std::vector<uint8_t> image(size_t(width) * height, 0);
    std::vector<uint8_t> tile(PICTURE_BYTES);
    for (int oy = 0; oy < height; oy += PICTURE_HEIGHT)
        for (int ox = 0; ox < width; ox += PICTURE_WIDTH) {
            std::fill(tile.begin(), tile.end(), 0);
            // Object centre at the picture centre, in this tile's quarter pixels.
            xform_params = {scale, 4 * (width / 2 - ox) - 640, 4 * (height / 2 - oy) - 400, c, -s, s, c};
            vobj_draw(object, tile.data(), xform_point);
            for (int y = 0; y < PICTURE_HEIGHT && oy + y < height; ++y)
                for (int x = 0; x < PICTURE_WIDTH && ox + x < width; ++x)
                    image[size_t(oy + y) * width + ox + x] = tile[size_t(y) * PICTURE_WIDTH + x];
        }

    // Entry k of the object's table is palette index k; index 0 is the background.
    uint8_t palette[768] = {};
    for (int k = 0; k < 256; ++k) {
        const int32_t rgb = k == 0 ? object->background : k <= object->colour_count ? object->colours[k] : 0;
        palette[3 * k] = uint8_t(rgb >> 16);
        palette[3 * k + 1] = uint8_t(rgb >> 8);
        palette[3 * k + 2] = uint8_t(rgb);
    }
    std::string write_error;
    if (!write_png(out, image.data(), width, height, palette, &write_error)) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, out, write_error.c_str());
        return 1;
    }
    return 0;
}
