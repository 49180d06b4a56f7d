// The gargoyle scene: two ornament layers falling and swaying over the
// gargoyle maps, until the flicker to black ends it. It keeps only the
// flicker it shares with the skull scene.
#include <cstring>

#include "assets/catalogue.h"
#include "core/portable_math.h"
#include "runner/runner_state.h"
#include "runner/scenes/flicker.h"
#include "runner/scenes/scenes.h"
#include "runner/scenes/texture_scenes.h"

namespace {

constexpr int GARGOYLE_CLOSE_UP_POSITION = 1500;
// Each layer sways sideways by (int)(sin(elapsed / period) · 40) texels.
constexpr sine_wave SWAY_1{700, 40, 0.0}, SWAY_2{771, 40, 0.0};
constexpr int FALL_1_MS = 9, FALL_2_MS = 11;  // one texture row every 9 and 11 ms

}  // namespace

texture_map gargoyle_map_at(int position) {
    return builtin_texture_map(position >= GARGOYLE_CLOSE_UP_POSITION ? GARGOYLE_2 : GARGOYLE_1);
}

void reset_gargoyle_scene() { reset_flicker(); }

void advance_gargoyle_scene(const frame_span& span) { advance_flicker(span, GARGOYLE_FLICKER_POSITION); }

void draw_gargoyle_scene(int position, int elapsed) {
    if (flicker_black(position, GARGOYLE_FLICKER_POSITION)) {
        std::memset(work_buffer, 0, PICTURE_BYTES);
        return;
    }
    const int a = wave_at<SWAY_1>(elapsed), b = wave_at<SWAY_2>(elapsed);
    // Whole rows are formed unsigned: they only matter mod 65536.
    const int off1 = int(uint32_t(elapsed / FALL_1_MS) * TEXTURE_ROW + uint32_t(a));
    const int off2 = int(uint32_t(elapsed / FALL_2_MS) * TEXTURE_ROW + uint32_t(b));
    render_two_layers(work_buffer, gargoyle_map_at(position), asset_ornament_texture, off1, off2,
                      first_layer_gain(elapsed), second_layer_gain(elapsed));
}
