// The demo's one start-up, for the desktop, the page and the offline capture:
// everything from a fresh state to the first frame, in one order, at the
// module's own tick rate (MODULE_TICK_RATE). Each front end hands in how its
// sound reaches the listener; the start order, the module copy and the
// fall-back to silence are decided here.
#pragma once

#include "runner/time/song_map.h"

// How a front end's sound starts and stops. The sound system's platform
// functions stand behind it (pt_starttimer, pt_stop, the driver choice); the
// runner only calls them through here, so it links without a platform.
struct demo_sound {
    // Installs the sound system's output driver with its device opened
    // paused (the platform's audio at 44100 Hz, pt_offlinedriver, or the
    // silent driver). 1 when a driver is installed.
    int (*install_driver)();
    // Starts the ticks at `rate` per second: pt_starttimer on a platform,
    // pt_startoffline for a host that calls pt_audiocallback itself. 1 or 0.
    int (*start_music)(int rate);
    // Stops the ticks and closes the device (pt_stop); null where nothing
    // runs by itself (offline).
    void (*stop_music)();
    // True once the music has really reached its first rows (waiting a bounded
    // time); null where the ticks run only when called (offline).
    bool (*song_started)();
};

// A fresh run up to the music: the shared rand stream and the runner state
// as at start, the output driver, the built-in module loaded from its own
// copy (the loader converts a module in place, and the linked-in bytes stay
// pristine for the next run), and the scenes' tables. With `map`, the song is
// then laid out in samples by a silent pass (before any sound can play: the
// song stands at its start again afterwards). False when the sound system
// refuses: the reason is in load_error or driver_error.
bool prepare_demo(const demo_sound& sound, song_map* map);

// Starts the music on the prepared song and sets the all-black palette the
// first frame fades from. Where the device takes the music but never plays
// it, the demo goes on with the silent driver, the song keeping time without
// sound. False when not even that starts (the music is then stopped).
bool start_demo(const demo_sound& sound);
