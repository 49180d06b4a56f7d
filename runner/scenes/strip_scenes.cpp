// The scenes that scroll a picture strip over black: the intro, the crawler
// interlude and the outro. None keeps anything between frames.
#include "assets/catalogue.h"
#include "runner/runner_state.h"
#include "runner/scenes/picture_layers.h"
#include "runner/scenes/scenes.h"
#include "vector/crawler.h"

namespace {

// Strips scroll 25 pixels a second.
constexpr int STRIP_SCROLL_MS = 40;
constexpr int CRAWLER_WORMS = 16;

int strip_offset(int elapsed) { return (elapsed / STRIP_SCROLL_MS) % STRIP_PICTURE_WIDTH; }

}  // namespace

void draw_intro(int, int elapsed) { draw_strip_on_black(asset_strip_1, strip_offset(elapsed)); }

void draw_crawler(int, int elapsed) {
    draw_strip_on_black(asset_strip_2, strip_offset(elapsed));
    crawler_draw_worms(work_buffer, elapsed, CRAWLER_WORMS);
}

void draw_outro(int, int elapsed) { draw_strip_on_black(asset_strip_3, strip_offset(elapsed)); }
