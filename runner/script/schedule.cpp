// The demo's script: everything that decides which scene and which text cue is
// drawn at a song position happens here.
#include "runner/script/schedule.h"

#include <cstring>
#include <iterator>

#include "assets/catalogue.h"
#include "core/screen.h"
#include "core/shared_rand.h"
#include "effects/blur.h"
#include "effects/overlays.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/scenes/picture_layers.h"
#include "runner/runner_state.h"
#include "runner/scenes/texture_scenes.h"
#include "sound/songpos.h"
#include "vector/crawler.h"

// clang-format off
const text_cue text_cue_schedule[TEXT_CUE_ROWS + 1] = {
    // x    y  line  start  ms    started_at
    { 95,  58,  0,   100, 3000, CUE_WAITING},  //  0
    { 70,  58,  1,   132, 3000, CUE_WAITING},
    { 50,  58,  2,   200, 3000, CUE_WAITING},
    { -8, 170,  3,   700, 6000, CUE_WAITING},
    { -8, 170,  4,   800, 6000, CUE_WAITING},
    { -8, 170,  5,   900, 6000, CUE_WAITING},  //  5
    { -8, 170,  6,  1000, 6000, CUE_WAITING},
    { 20,  58,  7,  1132, 4000, CUE_WAITING},
    { 40,  58,  8,  1200, 4000, CUE_WAITING},
    { 52,  58,  9,  1232, 3000, CUE_WAITING},
    { -8,  10, 11,  1300,  700, CUE_WAITING},  // 10: gargoyle, four lines twice a pattern
    { -8,  32, 12,  1302,  700, CUE_WAITING},
    { -8,  54, 13,  1304,  700, CUE_WAITING},
    { -8,  76, 14,  1306,  700, CUE_WAITING},
    { -8,  98, 11,  1316,  700, CUE_WAITING},
    { -8, 120, 12,  1318,  700, CUE_WAITING},  // 15
    { -8, 142, 13,  1320,  700, CUE_WAITING},
    { -8, 164, 14,  1322,  700, CUE_WAITING},
    { -8,  10, 11,  1400,  700, CUE_WAITING},
    { -8,  32, 12,  1402,  700, CUE_WAITING},
    { -8,  54, 13,  1404,  700, CUE_WAITING},  // 20
    { -8,  76, 14,  1406,  700, CUE_WAITING},
    { -8,  98, 11,  1416,  700, CUE_WAITING},
    { -8, 120, 12,  1418,  700, CUE_WAITING},
    { -8, 142, 13,  1420,  700, CUE_WAITING},
    { -8, 164, 14,  1422,  700, CUE_WAITING},  // 25
    { -8,  10, 11,  1500,  700, CUE_WAITING},
    { -8,  32, 12,  1502,  700, CUE_WAITING},
    { -8,  54, 13,  1504,  700, CUE_WAITING},
    { -8,  76, 14,  1506,  700, CUE_WAITING},
    { -8,  98, 11,  1516,  700, CUE_WAITING},  // 30
    { -8, 120, 12,  1518,  700, CUE_WAITING},
    { -8, 142, 13,  1520,  700, CUE_WAITING},
    { -8, 164, 14,  1522,  700, CUE_WAITING},
    { -8,  10, 11,  1600,  700, CUE_WAITING},
    { -8,  32, 12,  1602,  700, CUE_WAITING},  // 35
    { -8,  54, 13,  1604,  700, CUE_WAITING},
    { -8,  76, 14,  1606,  700, CUE_WAITING},
    { -8,  98, 11,  1616,  700, CUE_WAITING},
    { -8, 120, 12,  1618,  700, CUE_WAITING},
    { -8, 142, 13,  1620,  700, CUE_WAITING},  // 40
    { -8, 164, 14,  1622,  700, CUE_WAITING},
    { -8,  88, 19,   300, 4000, CUE_WAITING},  // 42: skull scene
    { -8,  88, 20,   400, 4000, CUE_WAITING},
    { -8,  88, 21,   500, 2500, CUE_WAITING},
    { -8,  88, 22,   532, 2500, CUE_WAITING},  // 45
    { -8,  88, 21,   600, 2500, CUE_WAITING},
    { -8,  88, 22,   632, 2500, CUE_WAITING},
    { 92,   1, 24,  2416, 4000, CUE_WAITING},
    {-12,  58, 23,  2832, 3000, CUE_WAITING},
    {108,  58, 25,  2900, 5000, CUE_WAITING},  // 50
    {  0,   0,  0,     0,    0, CUE_WAITING},  // end
};
// clang-format on

text_cue text_cues[TEXT_CUE_ROWS + 1];

void reset_text_cues() { std::memcpy(text_cues, text_cue_schedule, sizeof text_cues); }

namespace {

// Strips scroll 25 pixels a second; the forest's background 50 and its tree mask 100.
constexpr int STRIP_SCROLL_MS = 40;
constexpr int BACKGROUND_SCROLL_MS = 20;
constexpr int TREE_MASK_SCROLL_MS = 10;

constexpr int CRAWLER_WORMS = 16;
constexpr int PORTRAIT_CENTIPEDES = 8;
constexpr int CREDIT_X = 0;
constexpr int CREDIT_Y = 60;
constexpr int BLINK_ROWS = 4;  // credits show in rows 4..7, 12..15, ... of a pattern

// The flicker's random value lies in 0..15 and is held for more than 30 ms.
constexpr int FLICKER_STEPS = 16;
constexpr int FLICKER_HOLD_MS = 30;

// Cue blur: in over 200 ms from 32, out over the last 300 ms.
constexpr int CUE_SHARP = 1;
constexpr int CUE_IN_MS = 200;
constexpr int CUE_IN_STRENGTH = 32;
constexpr int CUE_IN_FALL = 31;
constexpr int CUE_OUT_MS = 300;
constexpr int CUE_OUT_STRENGTH = 32;

void clear_work_buffer() { std::memset(work_buffer, 0, PICTURE_BYTES); }

int strip_offset(int elapsed) { return (elapsed / STRIP_SCROLL_MS) % STRIP_PICTURE_WIDTH; }

void draw_strip_intro(int, int elapsed) {
    draw_strip_on_black(asset_strip_1, strip_offset(elapsed));
}

void draw_title(int, int) { copy_picture(work_buffer, asset_title_picture); }

void draw_forest(int position, int elapsed) {
    draw_wide_background((elapsed / BACKGROUND_SCROLL_MS) % WIDE_PICTURE_WIDTH);
    draw_forest_meshes(position, elapsed);
    apply_tree_mask((elapsed / TREE_MASK_SCROLL_MS) % WIDE_PICTURE_WIDTH);
    std::memset(work_buffer + WIDE_ROWS_DRAWN * PICTURE_WIDTH, 0, PICTURE_WIDTH);
}

void draw_crawler(int, int elapsed) {
    draw_strip_on_black(asset_strip_2, strip_offset(elapsed));
    crawler_draw_worms(work_buffer, elapsed, CRAWLER_WORMS);
}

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

void draw_portrait(int position, int elapsed) {
    const portrait_range* range = &portrait_ranges[0];
    while (position > range->last_position && range + 1 != std::end(portrait_ranges)) ++range;
    copy_picture(frame_target, range->picture);
    crawler_draw_centipedes(frame_target, elapsed, PORTRAIT_CENTIPEDES);
    const bool blinking = ((position % SONGPOS_ORDER_SCALE) / BLINK_ROWS) % 2 == 1;
    if (blinking) draw_overlay(work_buffer, range->credit, CREDIT_X, CREDIT_Y);
}

void draw_cathedral(int position, int elapsed) {
    draw_cathedral_scene(position, elapsed);
    draw_rain(frame_target, elapsed);
}

void draw_strip_outro(int, int elapsed) {
    draw_strip_on_black(asset_strip_3, strip_offset(elapsed));
}

struct scene_range {
    int first_position;
    int last_position;
    scene_id id;
    void (*draw)(int position, int elapsed);
};

const scene_range scene_ranges[] = {
    {0, 231, SCENE_STRIP_INTRO, draw_strip_intro},
    {232, 299, SCENE_TITLE, draw_title},
    {300, 699, SCENE_SKULL, draw_skull_scene},
    {700, 1099, SCENE_FOREST, draw_forest},
    {1100, 1299, SCENE_CRAWLER, draw_crawler},
    {1300, 1799, SCENE_GARGOYLE, draw_gargoyle_scene},
    {1800, 2199, SCENE_LETTERS, draw_letter_scene},
    {2200, 2399, SCENE_PORTRAIT, draw_portrait},
    {2400, 2799, SCENE_CATHEDRAL, draw_cathedral},
    {2800, 2999, SCENE_STRIP_OUTRO, draw_strip_outro},
};

const scene_range* range_at(int position) {
    for (const scene_range& range : scene_ranges)
        if (position >= range.first_position && position <= range.last_position) return &range;
    return nullptr;
}

}  // namespace

scene_id scene_at(int position) {
    const scene_range* range = range_at(position);
    return range ? range->id : SCENE_NONE;
}

void draw_scenes(int position, int elapsed) {
    if (const scene_range* range = range_at(position)) range->draw(position, elapsed);
}

// The chapters are the schedule's own boundaries: a test holds them to scene_at.
const demo_chapter demo_chapters[DEMO_CHAPTERS] = {
    {"intro", 0},        {"title", 232},       {"skulls", 300},     {"forest", 700},
    {"crawler", 1100},   {"gargoyle", 1300},   {"letters", 1800},   {"halftone", HALFTONE_FROM},
    {"portraits", 2200}, {"cathedral", 2400},  {"outro", 2800},
};

int chapter_at(int position) {
    int chapter = 0;
    while (chapter + 1 < DEMO_CHAPTERS && position >= demo_chapters[chapter + 1].first_position) ++chapter;
    return chapter;
}

int chapter_named(const char* name) {
    for (int i = 0; i < DEMO_CHAPTERS; ++i)
        if (std::strcmp(demo_chapters[i].name, name) == 0) return i;
    return -1;
}

void step_flicker(int elapsed) {
    if (elapsed - runner.flicker_time > FLICKER_HOLD_MS) {
        runner.flicker_value = shared_rand() % FLICKER_STEPS;
        runner.flicker_time = elapsed;
    }
}

bool flicker_to_black(int position, int threshold, int elapsed) {
    if (position < threshold) return false;
    step_flicker(elapsed);
    if (runner.flicker_value < position - threshold) {
        clear_work_buffer();
        return true;
    }
    return false;
}

int cue_strength(int t, int duration_ms) {
    int strength = CUE_SHARP;
    if (t < CUE_IN_MS) strength = CUE_IN_STRENGTH - (CUE_IN_FALL * t) / CUE_IN_MS;
    if (t > duration_ms - CUE_OUT_MS) strength = (CUE_OUT_STRENGTH * (CUE_OUT_MS - (duration_ms - t))) / CUE_OUT_MS;
    return strength;
}

void run_text_cues(int position, int elapsed) {
    for (text_cue* cue = text_cues; cue->duration_ms != 0; ++cue) {
        if (cue->started_at == CUE_WAITING && cue->start_position <= position) cue->started_at = elapsed;
        if (cue->started_at == CUE_WAITING) continue;
        const int t = elapsed - cue->started_at;
        if (t >= cue->duration_ms) continue;  // done for good
        draw_text_line(frame_target, cue->text_index, cue->x, cue->y, cue_strength(t, cue->duration_ms));
    }
}
