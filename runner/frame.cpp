#include "runner/frame.h"

#include "effects/film_damage.h"
#include "runner/runner_state.h"
#include "runner/script/fades.h"
#include "runner/script/schedule.h"
#include "runner/script/text_cues.h"

namespace {
constexpr int MS_PER_DAMAGE_STEP = 20;
}

void advance_frames(const frame_span& span) {
    advance_palette_fades(span);
    start_text_cues(span);
    advance_scenes(span);
}

uint8_t* paint_frame(int position, int elapsed) {
    show_fade_palette();
    frame_target = work_buffer;
    draw_scenes(position, elapsed);
    draw_text_cues(elapsed);
    draw_film_damage(frame_target, elapsed / MS_PER_DAMAGE_STEP);
    return frame_target;
}

uint8_t* draw_frame(int position, int elapsed) {
    advance_frames(one_frame(position, elapsed));
    return paint_frame(position, elapsed);
}

void reset_frame_state() {
    reset_palette_fades();
    reset_text_cues();
    reset_scenes();
    frame_target = work_buffer;
}

bool frame_loop_done(int position) { return position > LAST_POSITION || runner.quit_requests != 0; }
