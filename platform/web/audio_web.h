// The browser's audio: Emscripten's SDL audio plays the music once the page
// may make sound; until then (and whenever it stops calling back, as in a
// background tab, or when there is no audio at all) the frame function runs
// the ticks against the clock, so the song position never stalls.
#pragma once
#include <cstdint>

// Opens the audio (or the silent driver when it cannot), as the desktop's
// driver choice of 44100 Hz does. True when the platform audio is in use.
bool web_open_audio();

// Once per frame, before the song position is read: produces, without playing
// them, the samples the clock says are due and the audio device has not asked
// for; in the silent mode, runs the due timer ticks.
void web_clock_ticks();

// What the audio callbacks cost so far, for the page's figures.
struct web_audio_cost {
    int calls;          // device callbacks
    double total_ms;    // time spent in them
    double max_ms;      // the longest one
    int clock_samples;  // samples the clock produced instead of the device
};
web_audio_cost web_audio_costs();

// Pauses and resumes the sound and the clock that stands in for it: the audio
// context is suspended, the clock stops and nothing is mixed until the resume.
void web_audio_pause(bool paused);
bool web_audio_paused();

// After the song was brought to output sample `sample` (a seek): the clock
// continues from there, the buffers still queued for the moment the song left
// are dropped, and what is heard is taken to be there until the sound gets there.
void web_audio_restart_at(int64_t sample);

// Output samples the clock says are due by now (frozen while paused).
int64_t web_samples_due();
// The output sample being heard now: those mixed minus what is still queued
// in front of the listener (the scheduled buffers and the audio context's own
// latencies). Without audio, the clock's.
int64_t web_samples_heard();
int web_output_rate();
