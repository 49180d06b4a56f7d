#include "runner/frame.h"

#include <bit>

#include "assets/catalogue.h"
#include "core/byte_swap.h"
#include "effects/blur.h"
#include "effects/film_damage.h"
#include "effects/halftone.h"
#include "runner/runner_state.h"
#include "runner/script/fades.h"
#include "runner/script/schedule.h"
#include "runner/scenes/picture_layers.h"
#include "runner/scenes/texture_scenes.h"
#include "runner/script/text_cues.h"
#include "vector/crawler.h"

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

void reset_runner_state() {
    runner.quit_requests = 0;
    reset_frame_state();
}

void prepare_scene_tables() {
    halftone_init(PICTURE_WIDTH, PICTURE_HEIGHT);
    prepare_letter_scenes();
    crawler_init();
    build_division_table();
    prepare_texture_maps();
    prepare_forest_layers();
    // The spiked ball is stored big-endian; turn it to native order once per
    // process (a big-endian processor reads it as it is).
    static bool ball_swapped = std::endian::native == std::endian::big;
    if (!ball_swapped) {
        swap_bytes32(reinterpret_cast<uint32_t*>(asset_spiked_ball), int(SPIKED_BALL_WORDS));
        ball_swapped = true;
    }
}

bool frame_loop_done(int position) { return position > LAST_POSITION || runner.quit_requests != 0; }
