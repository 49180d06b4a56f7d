// Real-time playback for ombrolux-modplay.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

#include "tools/modplay/render.h"

struct live_options {
    render_settings settings;
    uint64_t sample_limit = 0;   // frames; 0 = none
    bool until_song_end = true;
    unsigned repeats = 1;        // 0 = for ever
    uint64_t fade_end = 0, fade_frames = 0;
    bool verbose = false;        // a line per channel with its sample's name
    const song_map* map = nullptr;  // length and order starts (frames 0 when unknown)
    const uint8_t* module = nullptr;  // the file as read, for the sample names
};

// Plays the loaded song through SDL audio (the offline driver already
// installed at settings.rate) until it ends, the limit is reached, a key
// quits or `interrupted` is set. On a terminal: the live line on standard
// error and the keys on standard input. Returns the exit status.
int play_live(const live_options& options, const char* title, const std::string& name,
              volatile std::sig_atomic_t& interrupted);
