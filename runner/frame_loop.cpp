// One pass of the real-time frame loop: every animation comes from the clock
// and the song position, never from a frame count.
#include "runner/frame_loop.h"

#include "runner/frame.h"
#include "runner/volume.h"
#include "sound/songpos.h"

frame_step_result run_frame_step(const frame_host& host, uint32_t start_ticks) {
    host.poll_buttons(handle_button);
    const int elapsed = int(host.clock() - start_ticks);
    const int position = pt_songpos();
    const uint8_t* picture = draw_frame(position, elapsed);
    host.present(picture);
    return {picture, position, elapsed, frame_loop_done(position)};
}
