// The desktop's sound output beyond the sound system's own driver calls: how
// far the device runs ahead of the listener, and holding the music still.
#pragma once

// Frames the audio device has taken from the callback but not yet played:
// the buffer it was opened with. 0 without sound.
int audio_latency_frames();
// Frames one audio callback mixes. 0 without sound.
int audio_callback_frames();

// Keeps the music from moving (the audio callback, or the silent mode's
// timer), for a pause or a seek, and lets it go on again.
void hold_music();
void release_music();
