// What ombrolux-modplay shows while it plays: each channel's level, kept as
// a bar that falls back smoothly, and the live line that is redrawn in place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/pt_driver.h"

// A full-scale sample point (128) at full volume (64), as a level.
constexpr int LEVEL_FULL = 128;
// A bar falls back by this part of full scale per second (about two thirds
// of a second from the top), so a short peak stays readable.
constexpr double LEVEL_FALL_PER_SECOND = 1.5;
constexpr int BAR_CELLS = 8;

// The peak of voice `voice`'s sample points over the stretch it played in
// the last `frames` output frames (the block just mixed), times its volume:
// 0..LEVEL_FULL. Reads the mixer's playing voices, so call it on the thread
// that mixes, right after mixing.
int voice_peak(const pt_voice& voice, int frames);

struct level_meter {
    double shown[MAX_VOICES] = {};  // 0..1
};
// Takes the latest peaks (0..LEVEL_FULL): a bar jumps up to a new peak and
// falls back by LEVEL_FALL_PER_SECOND x `seconds` otherwise.
void meter_update(level_meter& meter, const int* peaks, int channels, double seconds);

// One moment of the player as the live line shows it.
struct live_state {
    uint64_t sample = 0;     // output frames played
    uint64_t total = 0;      // frames in the whole run
    int rate = OUTPUT_RATE_16_BIT;
    bool paused = false;
    bool looping = false;
    double volume_db = 0;    // the keys' change, on top of --gain
    int order = 0, orders = 0, pattern = 0, row = 0, speed = 0, tempo = 0;
    int channels = 0;
    const double* levels = nullptr;                 // per channel, 0..1
    const std::vector<std::string>* names = nullptr;  // per channel: the sample playing (--verbose)
};

// The live line, then with names one line per channel (bar, sample number
// and name). The line's bars narrow (down to one cell) to fit `width`;
// every line is cut to `width` - 1 columns so the terminal never wraps.
std::vector<std::string> live_lines(const live_state& state, int width);

// A level 0..1 as `cells` cells, each full ('='), half ('-') or empty.
std::string level_bar(double level, int cells);

// m:ss.s
std::string clock_text(uint64_t frames, int rate);
