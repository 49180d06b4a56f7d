// Everything the film damage pass darkens happens here; it touches only the
// pixels it changes (at most 200 + 19 + 9).
#include "effects/film_damage.h"

#include <cmath>
#include <cstdint>

#include "core/portable_math.h"
#include "core/screen.h"

namespace {

constexpr int U_PER_SECOND = 50;          // u counts 20 ms steps
constexpr int SCRATCH_GAP_PERIOD = 15;    // no scratch when u is a multiple of this
constexpr int SPECK_MIN = 10;
constexpr int BLOT_ORIGIN_RANGE = 196 * PICTURE_WIDTH;  // 62720: a 4-row blot stays inside
constexpr int BLOT_SIDE = 4;
// Without a floating-point unit the sines come from integers where those can
// tell (see floor_scaled_sine), for u below 2^16 (21 minutes): u / 20 in
// 2^-46 as u · 2^46 / 20 (3518437208883.2) within a unit.
constexpr int SINE_STEPS_LIMIT = 1 << 16;
constexpr int64_t TWENTIETH_WIDE = 3518437208883;

// Blot masks, 4×4 row-major; non-zero marks a cell that turns black.
constexpr uint8_t blot_mask_a[BLOT_SIDE * BLOT_SIDE] = {
    0, 1, 0, 0,
    0, 1, 1, 0,
    1, 1, 1, 1,
    0, 1, 1, 0,
};
constexpr uint8_t blot_mask_b[BLOT_SIDE * BLOT_SIDE] = {
    0, 0, 0, 0,
    0, 0, 1, 0,
    0, 1, 1, 0,
    1, 0, 0, 0,
};

void halve(uint8_t& p) { p = uint8_t(p >> 1); }

}  // namespace

void draw_film_damage(uint8_t* buf, int u) {
    if (u < 0) u = 0;

    // Scratch: odd seconds only, and it flickers out on multiples of 15.
    if ((u / U_PER_SECOND) % 2 == 1 && u % SCRATCH_GAP_PERIOD != 0) {
        // 320 + 320 sin(u / 20) is never negative: its truncation is 320 + the sine's floor.
        int32_t swing;
        const int x = (SOFT_FLOAT && u < SINE_STEPS_LIMIT &&
                               floor_scaled_sine(int64_t(u) * TWENTIETH_WIDE + u / 5, 320, swing)
                           ? 320 + swing
                           : int(std::trunc(320.0 + 320.0 * portable_sin(0.05 * u)))) %
                      PICTURE_WIDTH;
        for (int y = 0; y < PICTURE_HEIGHT; ++y) halve(buf[y * PICTURE_WIDTH + x]);
    }

    // Specks. Squares are formed in 64 bits so a long run never overflows.
    const int64_t uu = int64_t(u) * u;
    const int n = (u / 20) % 10 + SPECK_MIN;
    for (int i = 0; i < n; ++i) {
        const int x = int((int64_t(i) * i + uu + 19 * i) % PICTURE_WIDTH);
        const int y = int((10 * int64_t(i) + 17 * int64_t(u) + x) % PICTURE_HEIGHT);
        halve(buf[y * PICTURE_WIDTH + x]);
    }

    // Blot. 13·u² + 1000 is a 32-bit product in the original timing; it is
    // formed in 64 bits here, which agrees for every u up to 12852 and keeps
    // the origin inside the buffer beyond it.
    const uint8_t* mask = (u % 3 == 0) ? blot_mask_a : blot_mask_b;
    // Its base is above 500, so the sum is positive and its truncation the
    // base plus the sine's floor.
    const int64_t base = 13 * uu + 1000;
    int32_t swing;
    const int64_t whole = SOFT_FLOAT && base < (int64_t(1) << 31) && floor_scaled_sine(int64_t(u) << 46, 500, swing)
                              ? base + swing
                              : int64_t(std::trunc(double(base) + 500.0 * portable_sin(double(u))));
    // A 32-bit remainder where it is one (the 64-bit one is a library call on the handheld).
    const int origin = whole >= 0 && whole <= int64_t(UINT32_MAX)
                           ? int(uint32_t(whole) % BLOT_ORIGIN_RANGE)
                           : int(((whole % BLOT_ORIGIN_RANGE) + BLOT_ORIGIN_RANGE) % BLOT_ORIGIN_RANGE);
    for (int a = 0; a < BLOT_SIDE; ++a)
        for (int b = 0; b < BLOT_SIDE; ++b)
            if (mask[a * BLOT_SIDE + b]) buf[origin + a * PICTURE_WIDTH + b] = 0;
}
