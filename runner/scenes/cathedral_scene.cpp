// The cathedral scene: a film clip on the cathedral maps, then from 2500 the
// scrolling lettering, under rain. This file owns the lettering's start time.
#include "assets/catalogue.h"
#include "core/portable_math.h"
#include "effects/overlays.h"
#include "runner/runner_state.h"
#include "runner/scenes/scenes.h"
#include "runner/scenes/texture_scenes.h"
#include "sound/songpos.h"

namespace {

constexpr int CATHEDRAL_ROWS_PER_MAP = 16;
constexpr int FILM_FRAME_MS = 100;          // ten frames a second, looping
constexpr int LETTERING_SCROLL_MS = 20;
constexpr int LETTERING_ROWS_SHOWN = 999;   // the scroll starts again after 999 rows
constexpr int LETTERING_LAG_MS = 200;       // the darkening layer trails by 200 ms
// The two lettering layers sway together on one 500 ms sine:
// (int)(w · 30) and (int)(w · 20 + 0.2) texels.
constexpr sine_wave LETTERING_SWAY{500, 30, 0.0}, TRAILING_SWAY{500, 20, 0.2};

}  // namespace

int32_t cathedral_lettering_start = SCENE_NOT_STARTED;

texture_map cathedral_map_at(int position) {
    const bool low = position >= CATHEDRAL_LETTERING_POSITION &&
                     (position % SONGPOS_ORDER_SCALE / CATHEDRAL_ROWS_PER_MAP) % 2 == 1;
    return builtin_texture_map(low ? CATHEDRAL_2 : CATHEDRAL_1);
}

void reset_cathedral_scene() { cathedral_lettering_start = SCENE_NOT_STARTED; }

void advance_cathedral_scene(const frame_span& span) {
    if (span.position >= CATHEDRAL_LETTERING_POSITION && cathedral_lettering_start == SCENE_NOT_STARTED)
        cathedral_lettering_start = span.first_ms;
}

void draw_cathedral_scene(int position, int elapsed) {
    const texture_map map = cathedral_map_at(position);
    const int g1 = first_layer_gain(elapsed), g2 = second_layer_gain(elapsed);
    if (position < CATHEDRAL_LETTERING_POSITION) {
        const int frame = (elapsed / FILM_FRAME_MS) % int(FILM_FRAMES);
        render_film(work_buffer, map, asset_film_clip + frame * int(TEXTURE_BYTES), g1);
    } else {
        const int d = elapsed - cathedral_lettering_start;
        // Without a floating-point unit, from integers where they can tell;
        // otherwise from the one double sine both share.
        int32_t shift_a, shift_b;
        if (!(SOFT_FLOAT && wave_fx(LETTERING_SWAY, elapsed, shift_a) && wave_fx(TRAILING_SWAY, elapsed, shift_b))) {
            const double w = portable_sin(elapsed * (1.0 / LETTERING_SWAY.period_ms));
            shift_a = int(w * LETTERING_SWAY.amplitude);
            shift_b = int(w * TRAILING_SWAY.amplitude + TRAILING_SWAY.offset);
        }
        // The remainder keeps the dividend's sign: the trailing layer starts
        // above the strip (rowB <= 0) for its first 200 ms.
        const int row_a = (d / LETTERING_SCROLL_MS) % LETTERING_ROWS_SHOWN;
        const int row_b = ((d - LETTERING_LAG_MS) / LETTERING_SCROLL_MS) % LETTERING_ROWS_SHOWN;
        render_lettering(work_buffer, map, asset_lettering_strip, row_a * TEXTURE_ROW + shift_a,
                         row_b * TEXTURE_ROW + shift_b, g1, g2);
    }
    draw_rain(frame_target, elapsed);
}
