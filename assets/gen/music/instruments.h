// The module's instruments: which sample slot holds what, the pitch each
// sample was recorded at, and the recipes that render them.
#pragma once
#include <array>

#include "assets/gen/music/module_format.h"

enum Instrument : int {
    KICK = 1,
    SNARE = 2,
    HAT = 3,
    OPEN_HAT = 4,
    CRASH = 5,        // kick and crash cymbal in one: a downbeat on one channel
    BASS = 6,
    PAD_MINOR = 7,    // strings and choir, a minor triad on the note
    PAD_MAJOR = 8,    // the same, major
    ORGAN_MINOR = 9,
    LEAD = 10,
    STAB = 11,        // orchestra hit over a distorted power chord and a crash
    TIMPANI = 12,
    BELL = 13,
    ORGAN_MAJOR = 14,
    HARP = 15,
    SWELL = 16,       // reversed cymbal: exactly SWELL_ROWS rows long at its own pitch
    DRONE = 17,       // looped
    CLANG = 18,
    PIANO = 19,
    VOICE = 21,
};
// Slots 20 and 22 stay empty; 23..31 hold one silent word each.
constexpr int EMPTY_SLOTS[] = {20, 22};
constexpr int FIRST_SILENT_SLOT = 23;
constexpr int SWELL_ROWS = 14;
constexpr int UNPITCHED = 60;  // the note that plays a drum at its recorded pitch

// A sample played at `column` sounds at MIDI note `midi`.
struct Tuning {
    int column;
    int midi;
};
Tuning tuning_of(Instrument i);
int default_volume_of(Instrument i);

// Renders every slot; the sample bytes add up to SAMPLE_BYTES_TOTAL exactly.
std::array<Sample, SAMPLE_SLOTS + 1> build_samples();
