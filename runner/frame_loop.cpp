// The real-time frame loop: free-running, no sleep; every animation comes from
// the clock and the song position, never from a frame count.
#include "runner/frame_loop.h"

#include "platform/display.h"
#include "runner/frame.h"
#include "runner/volume.h"
#include "sound/ticks.h"

void run_frame_loop(uint32_t start_ticks) {
    for (;;) {
        poll_buttons(handle_button);
        const int elapsed = int(platform_ticks() - start_ticks);
        const int position = pt_songpos();
        const uint8_t* picture = draw_frame(position, elapsed);
        present_frame(picture);
        if (frame_loop_done(position)) return;
    }
}
