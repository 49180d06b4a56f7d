// The browser's audio: the page's audio context pulls each buffer when it
// needs it, and the mixer fills it then. Without an audio context the silent
// driver runs and the frame function runs the ticks against the clock.
#pragma once
#include <cstdint>

// Opens the audio (or the silent driver when it cannot), as the desktop's
// driver choice of 44100 Hz does. True when the page's audio is in use.
bool web_open_audio();
bool web_audio_silent();

// Once per frame in the silent mode, before the song position is read: runs
// the timer ticks that have fallen due.
void web_clock_ticks();

// What the audio pulls cost so far in this run, for the page's figures.
struct web_audio_cost {
    int pulls;               // buffers the context asked for
    int64_t pulled_samples;  // samples mixed for them
    int64_t first_sample;    // the song's sample the run's first buffer began with
    double total_ms;         // time spent mixing them
    double max_ms;           // the longest one
};
web_audio_cost web_audio_costs();

// Pauses and resumes the sound: the audio context is suspended and resumed,
// and until it runs again nothing is heard and nothing is mixed.
void web_audio_pause(bool paused);
bool web_audio_paused();

// After the song was brought to output sample `sample` (a seek): what was
// mixed for the moment the song left is dropped, and the sample is taken to be
// heard until the first buffer from there plays.
void web_audio_restart_at(int64_t sample);

// True when the output has queued far more than it should (after the page
// was blocked): the caller restarts it (web_audio_restart_at) from what is heard.
bool web_audio_backlogged();

// Output samples the clock says are due by now (the silent mode; frozen while paused).
int64_t web_samples_due();

// The output sample at the loudspeaker now, and whether the sound moves: false
// while the context starts or resumes, before a seek's first buffer plays, or
// when the context starves. Without audio, the clock's.
struct web_heard {
    int64_t sample;
    bool runs;
};
web_heard web_sound_now();
// The latest sample web_sound_now found heard.
int64_t last_heard_sample();
