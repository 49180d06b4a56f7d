#include "runner/runner_state.h"

#include <bit>

#include "assets/catalogue.h"
#include "core/byte_swap.h"
#include "effects/blur.h"
#include "effects/halftone.h"
#include "runner/frame.h"
#include "runner/scenes/texture_scenes.h"
#include "vector/crawler.h"

uint8_t work_buffer[PICTURE_BYTES];
uint8_t scratch_buffer[SCRATCH_BYTES];
uint8_t* frame_target = work_buffer;
runner_state runner;

void reset_runner_state() {
    runner.quit_requests = 0;
    reset_frame_state();
}

void prepare_scene_tables() {
    halftone_init(PICTURE_WIDTH, PICTURE_HEIGHT);
    crawler_init();
    build_division_table();
    prepare_texture_maps();
    // The spiked ball is stored big-endian; turn it to native order once per
    // process (a big-endian processor reads it as it is).
    static bool ball_swapped = std::endian::native == std::endian::big;
    if (!ball_swapped) {
        swap_bytes32(reinterpret_cast<uint32_t*>(asset_spiked_ball), int(SPIKED_BALL_WORDS));
        ball_swapped = true;
    }
}
