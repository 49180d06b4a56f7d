#include "runner/frame.h"

#include "effects/film_damage.h"
#include "runner/script/fades.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"

namespace {
constexpr int MS_PER_DAMAGE_STEP = 20;
}

uint8_t* draw_frame(int position, int elapsed) {
    run_palette_fades(position, elapsed);
    frame_target = work_buffer;
    draw_scenes(position, elapsed);
    run_text_cues(position, elapsed);
    draw_film_damage(frame_target, elapsed / MS_PER_DAMAGE_STEP);
    return frame_target;
}

bool frame_loop_done(int position) { return position > LAST_POSITION || runner.quit_requests != 0; }
