#include "runner/offline_demo.h"

#include <algorithm>
#include <cstring>

#include "runner/frame.h"
#include "runner/startup.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

int offline_driver() { return pt_offlinedriver(OUTPUT_RATE_16_BIT); }

// The platform-audio driver's operations with no device: the capture calls
// the audio callback itself, so nothing runs by itself or has to be stopped.
constexpr demo_sound OFFLINE_SOUND{offline_driver, pt_startoffline, nullptr, nullptr};

void produce_audio(offline_demo& demo, int64_t target) {
    int16_t block[AUDIO_BUFFER_SAMPLES];
    while (demo.samples_done < target) {
        const int n = int(std::min<int64_t>(AUDIO_BUFFER_SAMPLES, target - demo.samples_done));
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(block), n * int(sizeof(int16_t)));
        if (demo.keep_audio) demo.audio.insert(demo.audio.end(), block, block + n);
        demo.samples_done += n;
    }
}

}  // namespace

bool offline_start(offline_demo& demo, int fps) {
    demo.fps = fps;
    demo.frame = 0;
    demo.samples_done = 0;
    demo.audio.clear();
    return prepare_demo(OFFLINE_SOUND, nullptr) && start_demo(OFFLINE_SOUND);
}

offline_frame offline_next_frame(offline_demo& demo) {
    const int64_t k = demo.frame++;
    // Samples 0..⌊k·44100/fps⌋: the tick that falls on the frame's own sample has run.
    produce_audio(demo, k * OUTPUT_RATE_16_BIT / demo.fps + 1);
    offline_frame f;
    f.index = k;
    f.elapsed = int(k * MS_PER_SECOND / demo.fps);
    f.position = pt_songpos();
    f.picture = draw_frame(f.position, f.elapsed);
    f.last = frame_loop_done(f.position);
    return f;
}
