// The whole demo run offline with a virtual clock, through the same frame code
// as the real-time program and the sound system's 44100 Hz callback path:
// at frame k the audio up to sample ⌊k·44100/fps⌋ has been produced (ticks
// at their exact sample positions) and elapsed = ⌊k·1000/fps⌋.
#pragma once
#include <cstdint>
#include <vector>

struct offline_demo {
    int fps = 60;
    int64_t frame = 0;          // the next frame to draw
    int64_t samples_done = 0;   // samples produced so far
    bool keep_audio = true;     // collect every sample in `audio`
    std::vector<int16_t> audio; // mono signed 16-bit at 44100 Hz
};

struct offline_frame {
    int64_t index;
    int elapsed;            // ms
    int position;           // song position read for this frame
    const uint8_t* picture; // the 320×200 picture shown (film damage included)
    bool last;              // the demo's own end: the first frame above 2999
};

// Start-up as the real program does it (fresh runner state, fresh rand
// stream, a fresh copy of the built-in module, the scenes' tables), with the
// platform-audio driver's operations but no device. False if the sound
// system refuses (the reason is in load_error or driver_error).
bool offline_start(offline_demo& demo, int fps);

// Produces the audio up to this frame and draws it.
offline_frame offline_next_frame(offline_demo& demo);
