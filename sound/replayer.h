// The replayer: plays the loaded song tick by tick through the voice
// operations of pt_driver. Channel i always drives voice i.
#pragma once
#include <array>
#include <cstdint>

constexpr int MAX_CHANNELS = 32;
constexpr int WAVE_POINTS = 64;
constexpr int WAVE_POS_MASK = WAVE_POINTS - 1;
constexpr int WAVEFORMS = 4;

struct pt_songstate {
    int speed;      // ticks per row; 0 halts the song
    int tempo;      // Fxx of 32 and above under tracker timing (125 otherwise)
    int tick;       // 0..speed-1; 0 is the row's first tick
    int row;        // 0..63; between rows 63 (after Bxx/Dxy) or the loop start - 1 (after E6y)
    int orderpos;   // -1 before the first row
    int breakrow;   // row the next pattern starts at (Dxy)
    const uint8_t* rowptr;     // first converted cell of the current row
    const int16_t* vibwave;    // WAVE_POINTS entries, shared by all channels
    const int16_t* tremwave;
    // The row being played as it started (Bxx, Dxy and E6y leave these alone),
    // how many rows have started since pt_initsong (held boundaries do not
    // count) and how many times an order position was entered: what a host
    // needs to list the rows played and to see the song come round again.
    int playing_order;
    int playing_row;
    unsigned rows_started;
    unsigned positions_started;
};

struct pt_channel {
    int sample;      // last sample named, 0 before any
    int volume;      // 0..64 (Cxx can store more)
    int pan;         // 0..255
    int finetune;    // period_table row for this channel's lookups
    int note;        // note index of the last triggered note
    int period;      // Amiga period without vibrato or arpeggio
    int target;      // tone-portamento target period
    int portaspeed;
    int glissando;   // non-zero: tone portamento plays whole semitones
    int vibdepth, vibspeed, vibpos;     // vibpos 0..63
    int tremdepth, tremspeed, trempos;  // tremdepth = twice the command's digit
    int loopstart, loopcount;           // pattern loop
    int rowdelay;    // pattern-delay rows still to hold
    int nextoffset;  // where the next note starts: a 9xx without a note sets it, a sample number clears it
};

// How the row timing commands behave. The demo keeps its own rules: Fxx above
// 31 changes nothing (the host fixes the tick rate), F00 halts the song, Bxx
// keeps the break row of a Dxy to its left, and every channel's EEy holds the
// row on its own. Tracker timing is what musicians hear from the common
// players: Fxx of 32 and above sets the tempo (the tick source turns it into
// the tick length), F00 is ignored, Bxx clears the break row, and the EEy of
// the rightmost channel alone sets the row's delay.
enum class replay_timing { demo, tracker };
extern replay_timing song_timing;  // demo unless a host chooses otherwise

constexpr int DEFAULT_TEMPO = 125;
constexpr int MIN_TEMPO = 32;

extern pt_songstate song_state;
extern pt_channel song_channels[MAX_CHANNELS];

// Vibrato and tremolo waveforms by E4y/E7y number: sine, ramp down, square, random.
extern const int16_t wave_sine[WAVE_POINTS];
extern int16_t wave_rampdown[WAVE_POINTS];  // filled by pt_initsong
extern const int16_t wave_square[WAVE_POINTS];
extern int16_t wave_random[WAVE_POINTS];    // drawn by pt_initsong from shared_rand()

// Per channel, the pan byte a sample number gives (x 16); E8y rewrites it.
// Initially 7, 9, 9, 7 repeated; it lives for the whole run.
extern std::array<uint8_t, MAX_CHANNELS> default_pan;
// Loads so far (pt_initsong counts them): what a saved state of the song belongs to.
extern unsigned song_loads;

// Resets the song state for a freshly loaded song and draws the random
// waveform from the shared stream.
void pt_initsong();
// Puts the loaded song back at its start as it stood after the load: song
// state, channels, the pan bytes E8y rewrites; the random waveform stays.
void pt_rewindsong();
// Plays one tick and publishes the song position at its end.
void pt_tick();

// What the sync aids read of the replayer at one moment.
constexpr int MOMENT_CHANNELS = 32;
struct pt_moment {
    int orderpos;
    int row;
    int tick;
    int channels;
    const uint8_t* rowptr;  // first converted cell of the current row; null before the first row
    int channel_sample[MOMENT_CHANNELS];  // sample number last named in each channel
};
// The replayer's current moment.
pt_moment pt_currentmoment();
