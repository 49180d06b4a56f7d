#include "runner/startup.h"

#include <vector>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "core/shared_rand.h"
#include "runner/frame.h"
#include "runner/runner_state.h"
#include "runner/script/palettes.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

// The module as the next run loads it: a fresh copy of the linked-in bytes,
// which the loader then converts in place and the sound system reads for as
// long as the song plays.
uint8_t* fresh_module_copy() {
    static const std::vector<uint8_t> pristine(asset_module, asset_module + MODULE_BYTES);
    static std::vector<uint8_t> playing;
    playing = pristine;
    return playing.data();
}

bool start_music(const demo_sound& sound) {
    return sound.start_music(MODULE_TICK_RATE) && (!sound.song_started || sound.song_started());
}

}  // namespace

bool prepare_demo(const demo_sound& sound, song_map* map) {
    // The rand stream first: the module load draws the random waveform from
    // it, then the crawler its origins.
    reset_shared_rand();
    reset_runner_state();
    if (!sound.install_driver()) return false;
    if (!pt_loadmod(fresh_module_copy())) return false;
    prepare_scene_tables();
    if (map) {
        if (!pt_startclock(MODULE_TICK_RATE, nullptr)) return false;
        build_song_map(*map);
    }
    return true;
}

bool start_demo(const demo_sound& sound) {
    if (!start_music(sound)) {
        if (!sound.stop_music || output_mode == OUTPUT_SILENT) return false;
        // The device took the music but never played it: on without sound.
        // The song stays loaded (its cells are converted in place, once) and
        // starts again with the silent clock.
        sound.stop_music();
        pt_nosounddriver();
        pt_seek(0);
        if (!start_music(sound)) {
            sound.stop_music();
            return false;
        }
    }
    set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
    return true;
}
