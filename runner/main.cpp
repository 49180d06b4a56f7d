// Ombrolux: start-up, the frame loop, and the way out to the menu program.
#include <cstdio>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "platform/display.h"
#include "runner/frame_loop.h"
#include "runner/palettes.h"
#include "runner/runner_state.h"
#include "runner/volume.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

constexpr int TICKS_PER_SECOND = 54;
constexpr unsigned FIRST_ROWS_END = 100;  // the wait ends once the song is in 0..100
// How long to wait for the music before running on the silent driver instead.
constexpr uint32_t SONG_WAIT_LIMIT_MS = 3000;

bool wait_for_song(uint32_t limit_ms) {
    const uint32_t begin = platform_ticks();
    // Unsigned, so a negative position (before the first row) keeps waiting.
    while (unsigned(pt_songpos()) > FIRST_ROWS_END)
        if (platform_ticks() - begin > limit_ms) return false;
    return true;
}

}  // namespace

int main() {
    reset_runner_state();
    open_display();
    read_volume();

    // The driver choice reads one line from standard input: the demo supplies
    // it itself (44100 Hz platform audio).
    std::ungetc('\n', stdin);
    std::ungetc('2', stdin);
    if (!pt_choosedriver()) pt_nosounddriver();  // never load without a driver
    pt_loadmod(asset_module);
    prepare_scene_tables();
    pt_starttimer(TICKS_PER_SECOND);
    if (!wait_for_song(SONG_WAIT_LIMIT_MS)) {
        // The audio device took the music but never played it: run silently.
        // The song stays loaded (its cells are converted in place, once).
        pt_stop();
        pt_nosounddriver();
        pt_starttimer(TICKS_PER_SECOND);
        wait_for_song(SONG_WAIT_LIMIT_MS);
    }

    const uint32_t start_ticks = platform_ticks();
    set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
    run_frame_loop(start_ticks);
    exit_to_menu();
    return 0;
}
