#include "core/light_match.h"

#include <cstdlib>

#include "core/screen.h"

namespace {

// Perceived light: 0.299 R + 0.587 G + 0.114 B, in thousandths.
constexpr int RED_WEIGHT = 299, GREEN_WEIGHT = 587, BLUE_WEIGHT = 114;
constexpr int FULL_LIGHT = 255 * (RED_WEIGHT + GREEN_WEIGHT + BLUE_WEIGHT);

int light(const uint8_t* c) { return RED_WEIGHT * c[0] + GREEN_WEIGHT * c[1] + BLUE_WEIGHT * c[2]; }

}  // namespace

void match_by_light(const uint8_t* palette, const uint8_t* rgb, int count, uint8_t* entries) {
    // Fades change the palette every frame: each entry's light is taken once.
    int lights[PALETTE_ENTRIES];
    int darkest = light(palette), lightest = darkest;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        const int l = lights[i] = light(palette + 3 * i);
        if (l < darkest) darkest = l;
        if (l > lightest) lightest = l;
    }
    for (int c = 0; c < count; ++c) {
        const int wanted = darkest + int(int64_t(light(rgb + 3 * c)) * (lightest - darkest) / FULL_LIGHT);
        int best = 0, best_off = std::abs(lights[0] - wanted);
        for (int i = 1; i < PALETTE_ENTRIES; ++i)
            if (const int off = std::abs(lights[i] - wanted); off < best_off) {
                best = i;
                best_off = off;
            }
        entries[c] = uint8_t(best);
    }
}
