// The scene schedule: which scene draws at which song position, and the text
// cues laid over it. Both read only the frame's position and elapsed time.
#pragma once
#include <cstdint>

enum scene_id {
    SCENE_NONE,
    SCENE_STRIP_INTRO,
    SCENE_TITLE,
    SCENE_SKULL,
    SCENE_FOREST,
    SCENE_CRAWLER,
    SCENE_GARGOYLE,
    SCENE_LETTERS,
    SCENE_PORTRAIT,
    SCENE_CATHEDRAL,
    SCENE_STRIP_OUTRO,
};

// The scene the schedule calls for at a song position (SCENE_NONE from 3000 on).
scene_id scene_at(int position);

// Draws the scene for `position` into the work buffer (the letter scene may
// move the frame target); from 3000 on nothing is drawn.
void draw_scenes(int position, int elapsed);

// The scenes as chapters a viewer can go to, in order, with the song position
// each begins at (the halftone is the letter scene's second half).
struct demo_chapter {
    const char* name;
    int first_position;
};
constexpr int DEMO_CHAPTERS = 11;
extern const demo_chapter demo_chapters[DEMO_CHAPTERS];
// The chapter a position lies in (the last one whose start it has reached; 0 before the first).
int chapter_at(int position);
// The chapter of that name, or -1.
int chapter_named(const char* name);

// Whether this frame of a scene that ends in a flicker is black: from
// `threshold` + k on, with a chance of k in 16 (a random value that changes at
// most every 31 ms), always from `threshold` + 16. A black frame is cleared here.
bool flicker_to_black(int position, int threshold, int elapsed);
// The flicker's draw from the shared random stream at a frame of a
// flickering stretch, without the drawing: what flicker_to_black does first.
void step_flicker(int elapsed);

// One text cue: where and which line, from which position, for how long, and
// when it started (CUE_WAITING until then).
struct text_cue {
    int32_t x;               // handed to draw_text_line; text column 0 lands at x + 32
    int32_t y;               // buffer row of the line's top row
    int32_t text_index;      // built-in text line 0..25
    int32_t start_position;
    int32_t duration_ms;     // 0 ends the table
    int32_t started_at;      // elapsed ms, or CUE_WAITING
};
constexpr int32_t CUE_WAITING = -1;
constexpr int TEXT_CUE_ROWS = 51;

// The constant schedule (51 rows and the terminating row) and the writable copy
// run_text_cues works on; reset_text_cues() refreshes the copy.
extern const text_cue text_cue_schedule[TEXT_CUE_ROWS + 1];
extern text_cue text_cues[TEXT_CUE_ROWS + 1];
void reset_text_cues();

// Blur strength of a cue t ms into its d ms: 32 falling to 2 over the first
// 200 ms, 1 while it stands, 0 rising to 31 over its last 300 ms.
int cue_strength(int t, int duration_ms);

// Starts the cues whose position has come and draws every running one onto the
// frame target.
void run_text_cues(int position, int elapsed);
