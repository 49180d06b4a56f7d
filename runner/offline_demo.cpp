#include "runner/offline_demo.h"

#include <algorithm>
#include <cstring>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "core/shared_rand.h"
#include "core/time_units.h"
#include "runner/frame.h"
#include "runner/script/palettes.h"
#include "runner/runner_state.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

// The loader converts a module in place, so every run loads its own copy of
// the built-in module as it was linked in; the copy lives as long as it plays.
std::vector<uint8_t>& module_copy() {
    static const std::vector<uint8_t> pristine(asset_module, asset_module + MODULE_BYTES);
    static std::vector<uint8_t> playing;
    playing = pristine;
    return playing;
}

void produce_audio(offline_demo& demo, int64_t target) {
    int16_t block[AUDIO_BUFFER_SAMPLES];
    while (demo.samples_done < target) {
        const int n = int(std::min<int64_t>(AUDIO_BUFFER_SAMPLES, target - demo.samples_done));
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(block), n * int(sizeof(int16_t)));
        if (demo.keep_audio) demo.audio.insert(demo.audio.end(), block, block + n);
        demo.samples_done += n;
    }
}

}  // namespace

bool offline_start(offline_demo& demo, int fps) {
    demo.fps = fps;
    demo.frame = 0;
    demo.samples_done = 0;
    demo.audio.clear();
    reset_shared_rand();
    reset_runner_state();
    if (!pt_offlinedriver(OUTPUT_RATE_16_BIT)) return false;
    if (!pt_loadmod(module_copy().data())) return false;
    prepare_scene_tables();
    if (!pt_startoffline(MODULE_TICK_RATE)) return false;
    set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
    return true;
}

offline_frame offline_next_frame(offline_demo& demo) {
    const int64_t k = demo.frame++;
    // Samples 0..⌊k·44100/fps⌋: the tick that falls on the frame's own sample has run.
    produce_audio(demo, k * OUTPUT_RATE_16_BIT / demo.fps + 1);
    offline_frame f;
    f.index = k;
    f.elapsed = int(k * MS_PER_SECOND / demo.fps);
    f.position = pt_songpos();
    f.picture = draw_frame(f.position, f.elapsed);
    f.last = frame_loop_done(f.position);
    return f;
}
