// Real-time playback for ombrolux-modplay.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

#include "tools/modplay/render.h"

// Plays the loaded song through SDL audio (the offline driver already
// installed at settings.rate) until it ends (when `until_song_end`), `seconds`
// pass or `interrupted` is set; shows the title and a progress line (elapsed
// of `total_frames`) on a terminal. Returns the exit status.
int play_live(const render_settings& settings, double seconds, bool until_song_end, uint64_t total_frames,
              const char* title, const std::string& name, volatile std::sig_atomic_t& interrupted);
