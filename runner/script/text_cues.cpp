// Everything that decides which text cue is drawn, and how blurred, happens here.
#include "runner/script/text_cues.h"

#include <cstdint>
#include <cstring>

#include "effects/blur.h"
#include "runner/runner_state.h"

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


namespace {

// Cue blur: in over 200 ms from 32, out over the last 300 ms.
constexpr int CUE_SHARP = 1;
constexpr int CUE_IN_MS = 200;
constexpr int CUE_IN_STRENGTH = 32;
constexpr int CUE_IN_FALL = 31;
constexpr int CUE_OUT_MS = 300;
constexpr int CUE_OUT_STRENGTH = 32;

// The lowest start position of the cues still waiting: until the song comes
// there, no cue can start, and the table is not looked at.
int next_cue_position = 0;

void note_next_cue() {
    next_cue_position = INT32_MAX;
    for (const text_cue* cue = text_cues; cue->duration_ms != 0; ++cue)
        if (cue->started_at == CUE_WAITING && cue->start_position < next_cue_position)
            next_cue_position = cue->start_position;
}

}  // namespace

int cue_strength(int t, int duration_ms) {
    int strength = CUE_SHARP;
    if (t < CUE_IN_MS) strength = CUE_IN_STRENGTH - (CUE_IN_FALL * t) / CUE_IN_MS;
    if (t > duration_ms - CUE_OUT_MS) strength = (CUE_OUT_STRENGTH * (CUE_OUT_MS - (duration_ms - t))) / CUE_OUT_MS;
    return strength;
}

void reset_text_cues() {
    std::memcpy(text_cues, text_cue_schedule, sizeof text_cues);
    note_next_cue();
}

void start_text_cues(const frame_span& span) {
    if (span.position < next_cue_position) return;
    for (text_cue* cue = text_cues; cue->duration_ms != 0; ++cue)
        if (cue->started_at == CUE_WAITING && cue->start_position <= span.position) cue->started_at = span.first_ms;
    note_next_cue();
}

void draw_text_cues(int elapsed) {
    for (const text_cue* cue = text_cues; cue->duration_ms != 0; ++cue) {
        if (cue->started_at == CUE_WAITING) continue;
        const int t = elapsed - cue->started_at;
        if (t >= cue->duration_ms) continue;  // done for good
        draw_text_line(frame_target, cue->text_index, cue->x, cue->y, cue_strength(t, cue->duration_ms));
    }
}

void run_text_cues(int position, int elapsed) {
    start_text_cues(one_frame(position, elapsed));
    draw_text_cues(elapsed);
}
