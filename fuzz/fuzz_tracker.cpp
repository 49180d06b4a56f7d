// Fuzz target: a module played as the module player plays it, with the
// settings taken from the input's first bytes: tracker timing (tempo, Bxx,
// EEy) or the demo's fixed tick rate, mono or stereo, nearest or interpolated
// mixing, 16 or 8 bits. The rest of the input is the module. A seek after the
// render must give exactly the frames the render gave from there on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_song.h"
#include "sound/pt_driver.h"
#include "tools/modplay/render.h"

namespace {

constexpr size_t SETTINGS_BYTES = 4;
constexpr size_t FRAMES = 40000;
constexpr int LOWEST_TICK_RATE = 25;  // one tick fits the real-time buffer at either rate
enum : uint8_t { TRACKER = 1, STEREO = 2, INTERPOLATE = 4, LOW_RATE = 8 };

size_t render(render_engine& e, std::vector<uint8_t>& out) {
    out.assign(FRAMES * size_t(e.frame_bytes()), 0);
    const size_t n = render_fill(e, out.data(), FRAMES);
    out.resize(n * size_t(e.frame_bytes()));
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < SETTINGS_BYTES) return 0;
    const uint8_t flags = data[0];
    render_settings settings;
    settings.tracker_timing = flags & TRACKER;
    settings.stereo = flags & STEREO;
    settings.interpolate = flags & INTERPOLATE;
    settings.rate = flags & LOW_RATE ? OUTPUT_RATE_8_BIT : OUTPUT_RATE_16_BIT;
    settings.ticks_per_second = LOWEST_TICK_RATE + data[1];
    const auto module = fuzz_load_module(data + SETTINGS_BYTES, size - SETTINGS_BYTES, settings.rate);
    if (!module) return 0;
    render_engine e;
    e.sample_limit = FRAMES;
    if (!render_start(e, settings)) std::abort();
    std::vector<uint8_t> whole, after;
    const size_t frames = render(e, whole);

    const uint64_t target = (uint64_t(data[2]) << 8 | data[3]) % (FRAMES + 1);
    render_seek(e, target);
    if (target <= frames && e.samples_out != target) std::abort();
    render(e, after);
    if (target <= frames) {
        const size_t from = size_t(target) * size_t(e.frame_bytes());
        if (after.size() != whole.size() - from || std::memcmp(after.data(), whole.data() + from, after.size()) != 0)
            std::abort();
    } else if (!after.empty()) {
        std::abort();  // a seek past the song's end stays there
    }
    return 0;
}
