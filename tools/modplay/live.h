// Real-time playback for ombrolux-modplay.
#pragma once
#include <csignal>
#include <string>

// Plays the loaded song through SDL audio (the offline driver already
// installed at `rate`) until it ends (when `until_song_end`), `seconds` pass or
// `interrupted` is set; shows the title and a progress line on a terminal.
// Returns the exit status.
int play_live(int rate, int ticks, double seconds, bool until_song_end, const char* title, const std::string& name,
              volatile std::sig_atomic_t& interrupted);
