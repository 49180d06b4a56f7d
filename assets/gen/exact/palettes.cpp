// The seven stored palettes. Curved channels pass exactly through their listed
// values at every 16th entry and at 255, and are filled in between by monotone
// cubic (Fritsch-Carlson) interpolation, so they stay smooth and never fall.
#include "assets/gen/exact/palettes.h"

#include <array>
#include <cmath>

namespace {

// Builds 768-byte RGB palettes from short tables of knot values. build_palettes runs each table
// through monotone_curve to get a 256-entry channel, combines it with straight or constant
// channels, and make_palette interleaves three channels into one byte block.
constexpr int KNOTS = 17;
using knot_values = std::array<double, KNOTS>;
// Knot positions: 0, 16, 32, ..., 240, 255.
constexpr std::array<double, KNOTS> knot_x = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                                              144, 160, 176, 192, 208, 224, 240, 255};

// Value k belongs to knot_x[k], so 106 at index 3 is the level at entry 48. A list that is too
// short still compiles, and its missing tail becomes zeros.
constexpr knot_values blue_blue = {0,   40,  78,  106, 122, 131, 136, 141, 146,
                                   154, 165, 178, 193, 208, 224, 240, 255};
constexpr knot_values bright_all = {0,   85,  149, 185, 204, 215, 223, 229, 233,
                                    237, 240, 243, 245, 248, 250, 252, 255};
constexpr knot_values green_green = {0,   23,  47,  68,  85,  99,  112, 123, 135,
                                     148, 161, 176, 191, 207, 223, 239, 254};
constexpr knot_values red_red = {0,   29,  58,  82,  101, 116, 128, 139, 150,
                                 160, 170, 181, 194, 208, 223, 239, 255};
constexpr knot_values sepia_green = {0,   9,   18,  28,  39,  53,  69,  88,  108,
                                     129, 149, 169, 188, 205, 222, 239, 254};
constexpr knot_values sepia_blue = {0,   4,   8,   13,  18,  27,  39,  59,  85,
                                    114, 142, 167, 187, 206, 223, 239, 254};

// L(i) = floor(i * 255 / 256): the straight channel.
uint8_t linear(int i) { return uint8_t(i * 255 / 256); }

std::array<uint8_t, 256> monotone_curve(const knot_values& y) {
    std::array<double, KNOTS - 1> slope{};
    for (int k = 0; k < KNOTS - 1; ++k) slope[k] = (y[k + 1] - y[k]) / (knot_x[k + 1] - knot_x[k]);
    std::array<double, KNOTS> tangent{};
    // An end knot has a slope on one side only, so it takes that slope unchanged.
    tangent[0] = slope[0];
    tangent[KNOTS - 1] = slope[KNOTS - 2];
    for (int k = 1; k < KNOTS - 1; ++k) {
        // A turn or a flat stretch gets a level tangent, which also keeps zero slopes out of the
        // divisions below.
        if (slope[k - 1] * slope[k] <= 0) {
            tangent[k] = 0;
        } else {
            // Weighted harmonic mean (Fritsch-Butland): never overshoots.
            const double h0 = knot_x[k] - knot_x[k - 1], h1 = knot_x[k + 1] - knot_x[k];
            // Equal 16-wide intervals give weights 48 and 48. At knot 240, where the last interval
            // is 15 wide, they become 46 and 47.
            const double w0 = 2 * h1 + h0, w1 = h1 + 2 * h0;
            tangent[k] = (w0 + w1) / (w0 / slope[k - 1] + w1 / slope[k]);
        }
    }
    std::array<uint8_t, 256> out{};
    for (int i = 0; i < 256; ++i) {
        // An entry on a knot stays in the interval that ends there: i = 16 keeps k = 0 with t = 1
        // and yields y[1]. The limit on k lets 255 finish the last interval without reading past
        // the tables.
        int k = 0;
        while (k < KNOTS - 2 && i > knot_x[k + 1]) ++k;
        const double h = knot_x[k + 1] - knot_x[k];
        const double t = (i - knot_x[k]) / h;
        const double t2 = t * t, t3 = t2 * t;
        // Cubic Hermite form; tangents are per entry while t runs from 0 to 1, hence the factor h.
        const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * tangent[k] +
                         (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h * tangent[k + 1];
        out[i] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    }
    // Without this, bright_all, which climbs 85 over the first 16 entries, would give 5 here.
    out[1] = 0;  // entries 0 and 1 are both black in every curved palette
    return out;
}

bytes make_palette(const std::array<uint8_t, 256>& r, const std::array<uint8_t, 256>& g,
                   const std::array<uint8_t, 256>& b) {
    bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = r[i];
        p[3 * i + 1] = g[i];
        p[3 * i + 2] = b[i];
    }
    return p;
}

}  // namespace

std::vector<std::pair<std::string, bytes>> build_palettes() {
    std::array<uint8_t, 256> lin{}, white{};
    for (int i = 0; i < 256; ++i) {
        // Integer division makes entry 1 black and entry 255 equal 254, so a straight channel
        // never reaches 255.
        lin[i] = linear(i);
        white[i] = 255;
    }
    const auto bright = monotone_curve(bright_all);
    return {
        {"palette_grey", make_palette(lin, lin, lin)},
        {"palette_blue", make_palette(lin, lin, monotone_curve(blue_blue))},
        {"palette_bright", make_palette(bright, bright, bright)},
        {"palette_green", make_palette(lin, monotone_curve(green_green), lin)},
        {"palette_red", make_palette(monotone_curve(red_red), lin, lin)},
        {"palette_white", make_palette(white, white, white)},
        {"palette_sepia", make_palette(lin, monotone_curve(sepia_green), monotone_curve(sepia_blue))},
    };
}
