// Everything that sets the display palette happens here.
#include "runner/script/fades.h"

#include <cstring>
#include <span>
#include <string_view>

#include "core/palette.h"
#include "core/reciprocal.h"
#include "runner/script/schedule.h"

namespace {

// Each scene's colours, by the scene's name, in the song's order: the rows of
// the fade schedule (numbered as in it) that start while that scene draws.
// clang-format off
constexpr palette_fade intro_colours[] = {
    {  32,  500, 0, PALETTE_BLACK,  PALETTE_GREY,   FADE_WAITING},  //  0
    { 100, 2000, 0, PALETTE_GREY,   PALETTE_RED,    FADE_WAITING},  //  1
    { 132, 2000, 0, PALETTE_RED,    PALETTE_GREY,   FADE_WAITING},  //  2
    { 200, 2000, 0, PALETTE_GREY,   PALETTE_SEPIA,  FADE_WAITING},  //  3
    { 220,  500, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},  //  4
};
constexpr palette_fade title_colours[] = {
    { 232,  300, 0, PALETTE_BLACK,  PALETTE_GREY,   FADE_WAITING},  //  5
    { 250, 1000, 0, PALETTE_GREY,   PALETTE_WHITE,  FADE_WAITING},  //  6
};
constexpr palette_fade skull_colours[] = {
    { 300,  200, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},  //  7
    { 332,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},  //  8
    { 334,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},  //  9
    { 400,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},  // 10
    { 402,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},  // 11
    { 432,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},  // 12
    { 434,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},  // 13
    { 500,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},  // 14
    { 502,  500, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},  // 15
    { 532,  200, 0, PALETTE_RED,    PALETTE_WHITE,  FADE_WAITING},  // 16
    { 534,  500, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},  // 17
    { 600,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},  // 18
    { 602,  500, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},  // 19
    { 632,  200, 0, PALETTE_RED,    PALETTE_WHITE,  FADE_WAITING},  // 20
    { 634,  500, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},  // 21
    { 662,  200, 0, PALETTE_WHITE,  PALETTE_WHITE,  FADE_WAITING},  // 22
};
constexpr palette_fade forest_colours[] = {
    { 700, 1000, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},  // 23
    { 900,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},  // 24
    { 902, 1000, 0, PALETTE_WHITE,  PALETTE_BLUE,   FADE_WAITING},  // 25
    {1000,  200, 0, PALETTE_BLUE,   PALETTE_WHITE,  FADE_WAITING},  // 26
    {1002, 1000, 0, PALETTE_WHITE,  PALETTE_SEPIA,  FADE_WAITING},  // 27
    {1050, 1000, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},  // 28
};
constexpr palette_fade crawler_colours[] = {
    {1100, 2000, 0, PALETTE_BLACK,  PALETTE_RED,    FADE_WAITING},  // 29
    {1248,  200, 0, PALETTE_RED,    PALETTE_BRIGHT, FADE_WAITING},  // 30
    {1250,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},  // 31
    {1254, 1000, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},  // 32
};
constexpr palette_fade gargoyle_colours[] = {
    {1300,  200, 0, PALETTE_BLACK,  PALETTE_SEPIA,  FADE_WAITING},  // 33
    {1432,  200, 0, PALETTE_SEPIA,  PALETTE_BRIGHT, FADE_WAITING},  // 34
    {1434,  500, 0, PALETTE_BRIGHT, PALETTE_SEPIA,  FADE_WAITING},  // 35
    {1462,  200, 0, PALETTE_SEPIA,  PALETTE_BLACK,  FADE_WAITING},  // 36
    {1500, 1000, 0, PALETTE_BLACK,  PALETTE_GREEN,  FADE_WAITING},  // 37
    {1632,  200, 0, PALETTE_GREEN,  PALETTE_BRIGHT, FADE_WAITING},  // 38
    {1634,  500, 0, PALETTE_BRIGHT, PALETTE_GREEN,  FADE_WAITING},  // 39
    {1700,   70, 0, PALETTE_GREEN,  PALETTE_WHITE,  FADE_WAITING},  // 40
    {1702,  800, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},  // 41
    {1732,   70, 0, PALETTE_RED,    PALETTE_WHITE,  FADE_WAITING},  // 42
    {1734,  800, 0, PALETTE_WHITE,  PALETTE_BLUE,   FADE_WAITING},  // 43
};
constexpr palette_fade letter_colours[] = {
    {1900, 2000, 0, PALETTE_BLUE,   PALETTE_GREEN,  FADE_WAITING},  // 44
};
constexpr palette_fade halftone_colours[] = {
    {2000, 2000, 0, PALETTE_GREEN,  PALETTE_GREY,   FADE_WAITING},  // 45
    {2100, 2000, 0, PALETTE_GREY,   PALETTE_SEPIA,  FADE_WAITING},  // 46
};
constexpr palette_fade portrait_colours[] = {
    {2200, 1000, 0, PALETTE_WHITE,  PALETTE_GREEN,  FADE_WAITING},  // 47
    {2240,  200, 0, PALETTE_GREEN,  PALETTE_BLACK,  FADE_WAITING},  // 48
    {2242,  100, 0, PALETTE_BLACK,  PALETTE_BLUE,   FADE_WAITING},  // 49
    {2318,  100, 0, PALETTE_BLUE,   PALETTE_BLACK,  FADE_WAITING},  // 50
    {2320,  500, 0, PALETTE_BLACK,  PALETTE_GREY,   FADE_WAITING},  // 51
};
constexpr palette_fade cathedral_colours[] = {
    {2400, 6000, 0, PALETTE_GREY,   PALETTE_SEPIA,  FADE_WAITING},  // 52
    {2462,  200, 0, PALETTE_SEPIA,  PALETTE_WHITE,  FADE_WAITING},  // 53
    {2500, 2000, 0, PALETTE_WHITE,  PALETTE_RED,    FADE_WAITING},  // 54
    {2600, 7000, 0, PALETTE_RED,    PALETTE_GREEN,  FADE_WAITING},  // 55
    {2732, 1500, 0, PALETTE_GREEN,  PALETTE_BLACK,  FADE_WAITING},  // 56
};
constexpr palette_fade outro_colours[] = {
    {2800,  500, 0, PALETTE_BLACK,  PALETTE_GREEN,  FADE_WAITING},  // 57
    {2920, 4000, 0, PALETTE_GREEN,  PALETTE_BLACK,  FADE_WAITING},  // 58
};
// clang-format on

struct fade_group {
    std::string_view scene;
    std::span<const palette_fade> rows;
};
constexpr fade_group fade_groups[] = {
    {"intro", intro_colours},
    {"title", title_colours},
    {"skulls", skull_colours},
    {"forest", forest_colours},
    {"crawler", crawler_colours},
    {"gargoyle", gargoyle_colours},
    {"letters", letter_colours},
    {"halftone", halftone_colours},
    {"portraits", portrait_colours},
    {"cathedral", cathedral_colours},
    {"outro", outro_colours},
};

// Every row starts inside the scene its group names, the groups follow the
// scene table's order, and the rows their start positions.
constexpr bool groups_fit_their_scenes() {
    int last_scene = -1;
    int last_start = 0;
    int count = 0;
    for (const fade_group& group : fade_groups) {
        const int scene = scene_named(group.scene);
        if (scene <= last_scene) return false;
        last_scene = scene;
        for (const palette_fade& row : group.rows) {
            if (row.start_position < demo_scenes[scene].first_position ||
                row.start_position >= demo_scenes[scene].end_position || row.start_position < last_start)
                return false;
            last_start = row.start_position;
            ++count;
        }
    }
    return count == FADE_ROWS;
}
static_assert(groups_fit_their_scenes());

// The display shows the colours of the row that acted last (in the frame it
// last acted in, with its final colours if that was its finish), or black
// before any; `changed` until they are set.
struct shown_fade {
    int row;
    int ms;
    bool finished;
    bool changed;
};
shown_fade shown;
// Every row before this one has finished: a pass starts here.
int first_unfinished = 0;

}  // namespace

constinit const std::array<palette_fade, FADE_ROWS + 1> fade_schedule = [] {
    std::array<palette_fade, FADE_ROWS + 1> rows{};
    size_t n = 0;
    for (const fade_group& group : fade_groups)
        for (const palette_fade& row : group.rows) rows[n++] = row;
    rows[n] = {0, 0, 0, PALETTE_NONE, PALETTE_NONE, FADE_WAITING};  // end
    return rows;
}();

palette_fade fade_rows[FADE_ROWS + 1];
uint8_t fade_palette[PALETTE_BYTES];

void reset_palette_fades() {
    std::memcpy(fade_rows, fade_schedule.data(), sizeof fade_rows);
    shown = {-1, 0, false, true};
    first_unfinished = 0;
}

void fade_colours(const palette_fade& row, int32_t t, uint8_t* out) {
    const uint8_t* from = palette_bytes(row.from);
    const uint8_t* to = palette_bytes(row.to);
    const int32_t d = row.duration_ms;
    // Two truncating divisions, then added: t = 0 gives exactly `from`.
    if (!HARDWARE_DIVIDE && t >= 0 && t <= d && d >= 1 && d <= byte_weight_divisor::LARGEST) {
        // Without a divide instruction, one reciprocal for the 1536 quotients.
        const byte_weight_divisor by(d);
        for (int k = 0; k < PALETTE_BYTES; ++k) out[k] = uint8_t(by.divide(from[k] * (d - t)) + by.divide(to[k] * t));
        return;
    }
    for (int k = 0; k < PALETTE_BYTES; ++k) out[k] = uint8_t(from[k] * (d - t) / d + to[k] * t / d);
}

void advance_palette_fades(const frame_span& span) {
    // A row starts in the first frame at or past its position, sets the
    // whole palette in every frame it runs (from `from` at t = 0), and sets
    // `to` and ends in the first frame with t >= d. Within a frame the later
    // row in the table wins. The rows are in the order of their start
    // positions, so the pass ends at the first row still to come, and it
    // begins after the rows that have all finished: a pass over a song step
    // looks at the few rows that can act.
    int chosen = -1;
    int chosen_ms = 0;
    bool chosen_finished = false;
    for (int i = first_unfinished; fade_rows[i].from != PALETTE_NONE; ++i) {
        palette_fade& row = fade_rows[i];
        if (row.started_at == FADE_WAITING) {
            if (row.start_position > span.position) break;
            row.started_at = span.first_ms;
        }
        if (row.started_at == FADE_FINISHED) continue;
        const int64_t finish = int64_t(row.started_at) + row.duration_ms;
        const bool finished = finish <= span.last_ms;
        const int acted = finished ? span.first_frame_from(finish) : span.last_ms;
        if (chosen < 0 || acted >= chosen_ms) {
            chosen = i;
            chosen_ms = acted;
            chosen_finished = finished;
        }
        if (finished) row.started_at = FADE_FINISHED;
    }
    if (chosen >= 0) shown = {chosen, chosen_ms, chosen_finished, true};
    while (fade_rows[first_unfinished].started_at == FADE_FINISHED) ++first_unfinished;
}

void show_fade_palette() {
    if (!shown.changed) return;
    shown.changed = false;
    if (shown.row < 0) {
        set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
        return;
    }
    const palette_fade& row = fade_rows[shown.row];
    if (shown.finished) {
        set_palette_range(0, PALETTE_ENTRIES, palette_bytes(row.to));
        return;
    }
    fade_colours(row, shown.ms - row.started_at, fade_palette);
    set_palette_range(0, PALETTE_ENTRIES, fade_palette);
}

void run_palette_fades(int position, int elapsed) {
    advance_palette_fades(one_frame(position, elapsed));
    show_fade_palette();
}
