// The desktop's sound output beyond the sound system's own driver calls: how
// far the device runs ahead of the listener, and the one lock under which the
// main thread changes what the music's thread plays.
#pragma once
#include <cstdint>

// Frames the audio device has taken from the callback but not yet played:
// the buffer it was opened with. 0 without sound.
int audio_latency_frames();
// Frames one audio callback mixes. 0 without sound.
int audio_callback_frames();

// The music's lock: while it is held no audio callback runs (nor, without
// sound, a tick of the silent timer), and whatever the holder wrote is seen
// by the next one. Every seek and every change of the sound system's state
// from the main thread is made under it.
void lock_music();
void unlock_music();

// Holds the music still (a pause) or lets it go on. Once held, nothing more
// is mixed; what the device was given before still plays out.
void hold_music(bool held);

// Output frames the music has produced since it started (or since the
// position a seek set), read under the lock.
int64_t music_frames_done();
