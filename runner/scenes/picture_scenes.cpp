// The scenes that show whole pictures: the title, and the portraits with
// their centipedes and blinking credits. None keeps anything between frames.
#include <iterator>

#include "assets/catalogue.h"
#include "effects/overlays.h"
#include "runner/runner_state.h"
#include "runner/scenes/picture_layers.h"
#include "runner/scenes/scenes.h"
#include "sound/songpos.h"
#include "vector/crawler.h"

namespace {

constexpr int PORTRAIT_CENTIPEDES = 8;
constexpr int CREDIT_X = 0;
constexpr int CREDIT_Y = 60;
constexpr int BLINK_ROWS = 4;  // credits show in rows 4..7, 12..15, ... of a pattern

struct portrait_range {
    int last_position;
    const uint8_t* picture;
    int credit;
};
const portrait_range portrait_ranges[] = {
    {2241, asset_portrait_1, 0},
    {2319, asset_portrait_2, 1},
    {2399, asset_portrait_3, 2},
};

}  // namespace

void draw_title(int, int) { copy_picture(work_buffer, asset_title_picture); }

void draw_portraits(int position, int elapsed) {
    const portrait_range* range = &portrait_ranges[0];
    while (position > range->last_position && range + 1 != std::end(portrait_ranges)) ++range;
    copy_picture(frame_target, range->picture);
    crawler_draw_centipedes(frame_target, elapsed, PORTRAIT_CENTIPEDES);
    const bool blinking = ((position % SONGPOS_ORDER_SCALE) / BLINK_ROWS) % 2 == 1;
    if (blinking) draw_overlay(work_buffer, range->credit, CREDIT_X, CREDIT_Y);
}
