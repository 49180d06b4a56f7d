// The tick sources: when the replayer's ticks run, with the two sync aids
// (sample ages and the event match) a host may use. The song position the
// ticks publish has its own unit (songpos.h).
#pragma once
#include <cstdint>

#include "sound/replayer.h"
#include "sound/songpos.h"

// Starts the music at `rate` ticks per second: unpauses the platform audio,
// or in the silent mode starts the platform timer. 0 (and nothing started)
// for a rate the tick source cannot keep: not positive, a tick longer than one
// audio buffer, or (silent) shorter than a millisecond.
int pt_starttimer(int rate);
// Starts the music clock for a host that calls pt_audiocallback itself
// (after pt_offlinedriver); the same checks as pt_starttimer.
int pt_startoffline(int rate);

// Stops the ticks and closes the output.
void pt_stop();

// Whole timer intervals since the music started.
uint32_t pt_elapsed();

// The platform audio callback: runs a tick every (output rate / tick rate)
// samples, at exact positions in the stream, and mixes the samples between.
void pt_audiocallback(void* userdata, uint8_t* stream, int bytes);

// The silent mode's timer callback: runs every tick that has fallen due since
// the start, so the song keeps its rate however the timer is rounded. Returns
// `interval`, so the timer repeats.
uint32_t pt_timertick(uint32_t interval);

// The tick source's state.
struct pt_tickstate {
    int tick_rate;        // ticks per second
    int tick_interval;    // timer period, 1000 / tick_rate ms
    uint32_t tick_start;  // platform milliseconds at the start
    int tick_samples;     // output samples per tick (audio modes)
    int carry_samples;    // samples of the latest tick still to mix
    uint64_t timer_ticks; // ticks the silent timer has run since the start
    uint32_t (*clock)();  // platform milliseconds; null offline
    void (*tick)();       // one tick of the replayer (tests put a probe here)
    // What a host that calls pt_audiocallback itself may change; the demo
    // keeps mono output and the fixed tick rate. (The output gain is the
    // mixer's, pt_mixer.output_gain.)
    int frame_samples;    // output samples per frame: 1 mono (pt_mixmono), 2 stereo (pt_mixstereo)
    bool follow_tempo;    // after every tick, tick_samples = the song's tempo as a tick length
    int64_t samples_done; // output frames produced (or sought past) since the music started
};
extern pt_tickstate pt_ticks;

// Rewinds the loaded song to its start and plays it silently up to output
// frame `target`: the ticks run as pt_audiocallback runs them (a tick just
// before the first sample it governs, tempo following included) and the
// voices move on by each tick's samples without being mixed. Afterwards the
// song, the voices, the sample ages and the tick source stand exactly as if
// every frame before `target` had been mixed, so the next pt_audiocallback
// produces what a render from the start produces from there. `on_tick` (may
// be null) is called after every tick, for a host that follows the rows; when
// it returns false the seek ends there, just after that tick. The caller
// keeps the audio callback from running meanwhile. Returns the frame reached:
// target, or where on_tick ended it (0 for a negative target, or when no
// song is loaded).
using pt_tickwatch = bool (*)(void* user);
int64_t pt_seek(int64_t target, pt_tickwatch on_tick = nullptr, void* user = nullptr);

// Output samples one tick lasts at `tempo` (2.5 / tempo seconds, rounded
// down as the common trackers do): 882 at 125 and 44100 Hz.
int pt_temposamples(int output_rate, int tempo);

// Sets the clock state for `rate` (the part of starting the music that needs
// no platform). 0 for a rate the current output mode cannot keep.
int pt_startclock(int rate, uint32_t (*clock)());

// ----- Sync aids -----

constexpr int SAMPLE_AGE_START = 999999;

// Ticks since a row's first tick last named sample number `sample` (0..31).
int pt_sampleage(int sample);

// Updates the sample ages after a tick; the tick sources call it after every tick.
void pt_updateages();

// A musical moment. Each low/high pair matches v when low <= v <= high, and
// every value when high is negative.
struct pt_event {
    int channel_low, channel_high;
    int sample_low, sample_high;
    int command_low, command_high;
    int parameter_low, parameter_high;
    int order_low, order_high;
    int row_modulus;  // 0 never matches
    int row_remainder_low, row_remainder_high;
    int tick_low, tick_high;
};

// 1 when the current moment matches the event on some channel.
int pt_matchevent(const pt_event& event);


// The sync aids on a given moment.
void pt_updateagesat(const pt_moment& moment);
int pt_matchmoment(const pt_event& event, const pt_moment& moment);
