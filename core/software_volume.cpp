/*
 * Reduces a left/right volume pair to one atomic gain, which each apply function loads once per
 * call, so a buffer is scaled evenly.
 */
#include "core/software_volume.h"

#include <algorithm>
#include <atomic>

namespace {
constexpr int VOLUME_MAX = 99;
constexpr int GAIN_ONE = 256;
std::atomic<int> gain{GAIN_ONE};
}  // namespace

void set_software_volume(int left, int right) {
    left = std::clamp(left, 0, VOLUME_MAX);
    right = std::clamp(right, 0, VOLUME_MAX);
    // Averages the pair: 99 and 0 give 99 * 256 / 198 = 128, half volume.
    gain.store((left + right) * GAIN_ONE / (2 * VOLUME_MAX), std::memory_order_relaxed);
}

int software_volume_gain() { return gain.load(std::memory_order_relaxed); }

void apply_software_volume_s16(int16_t* samples, int count) {
    const int g = software_volume_gain();
    if (g == GAIN_ONE) return;
    for (int i = 0; i < count; ++i) samples[i] = int16_t(samples[i] * g / GAIN_ONE);
}

void apply_software_volume_u8(uint8_t* samples, int count) {
    const int g = software_volume_gain();
    if (g == GAIN_ONE) return;
    // Unsigned silence is 128, so the distance from it is scaled: at gain 128, 200 becomes 164.
    for (int i = 0; i < count; ++i) samples[i] = uint8_t(128 + (samples[i] - 128) * g / GAIN_ONE);
}
