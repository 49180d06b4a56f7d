// The skull scene: an ornament texture uncovered row by row over the skull
// maps, scrolling, until the flicker to black ends it. This file owns the
// scene's start time.
#include <cstring>

#include "assets/catalogue.h"
#include "core/portable_math.h"
#include "runner/runner_state.h"
#include "runner/scenes/flicker.h"
#include "runner/scenes/scenes.h"
#include "runner/scenes/texture_scenes.h"
#include "sound/songpos.h"

namespace {

constexpr int SKULL_SWITCH_POSITION = 500;  // from here the pair follows the pattern rows
constexpr int SKULL_ROWS_PER_MAP = 32;
constexpr int SKULL_SCROLL_MS = 20;         // one texture row every 20 ms
constexpr int REVEAL_MS_PER_ROW = 40;
constexpr int REVEAL_HIDDEN_ROWS = 5;       // rows stay hidden until n exceeds k + 5

}  // namespace

int32_t skull_scene_start = SCENE_NOT_STARTED;

texture_map skull_map_at(int position) {
    const bool close =
        position >= SKULL_SWITCH_POSITION && (position % SONGPOS_ORDER_SCALE / SKULL_ROWS_PER_MAP) % 2 == 0;
    return builtin_texture_map(close ? SKULL_2 : SKULL_1);
}

// elapsed · (1.0 / 50) is elapsed · 0.02: the same double.
constexpr sine_wave SKULL_DIVISOR{50, 70, 100.0};
int skull_divisor(int elapsed) { return wave_at<SKULL_DIVISOR>(elapsed); }

const uint8_t* reveal_texture(uint8_t* scratch, const uint8_t* texture, int t) {
    if (t >= SKULL_REVEAL_END_MS) return texture;
    const int n = t / REVEAL_MS_PER_ROW;
    for (int k = 0; k < TEXTURE_ROW; ++k) {
        const int row = (TEXTURE_ROW - 1 - k) * TEXTURE_ROW;
        if (k + REVEAL_HIDDEN_ROWS < n)
            std::memcpy(scratch + row, texture + row, TEXTURE_ROW);
        else
            std::memset(scratch + row, 0, TEXTURE_ROW);
    }
    return scratch;
}

void reset_skull_scene() {
    skull_scene_start = SCENE_NOT_STARTED;
    reset_flicker();
}

void advance_skull_scene(const frame_span& span) {
    if (skull_scene_start == SCENE_NOT_STARTED) skull_scene_start = span.first_ms;
    advance_flicker(span, SKULL_FLICKER_POSITION);
}

void draw_skull_scene(int position, int elapsed) {
    if (flicker_black(position, SKULL_FLICKER_POSITION)) {
        std::memset(work_buffer, 0, PICTURE_BYTES);
        return;
    }
    const uint8_t* texture = reveal_texture(scratch_buffer, asset_ornament_texture, elapsed - skull_scene_start);
    render_skull(work_buffer, skull_map_at(position), texture, elapsed / SKULL_SCROLL_MS, skull_divisor(elapsed));
}
