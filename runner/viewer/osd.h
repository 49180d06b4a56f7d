// The on-screen display: elapsed and total time, the scene, the song position
// and the frame rate, a line of feedback for each key, and a timeline, drawn
// in the screen's black bands above and below the picture (which it leaves
// untouched), in the built-in display font.
//
// The bands are not drawn in the picture's palette (which may hold a single
// colour, all black or all white): each band byte is a band colour, shown in
// fixed true colours, so the display reads through every palette and fade.
#pragma once
#include <cstdint>

#include "core/screen.h"

constexpr int BAND_HEIGHT = PICTURE_TOP_LINE;  // lines 0..19 and 220..239
constexpr int BAND_BYTES = SCREEN_WIDTH * BAND_HEIGHT;

// What a band byte shows. BAND_CLEAR is the screen palette's entry 0, as the
// console's bands are when nothing is drawn there; the others are fixed.
enum band_colour : uint8_t {
    BAND_CLEAR,
    BAND_BACK,         // behind the display's text
    BAND_INK,          // text, the pause mark, the volume bar
    BAND_TRACK,        // the timeline's scenes not yet played, two shades by turns
    BAND_TRACK_OTHER,
    BAND_PLAYED,       // ... and played
    BAND_PLAYED_OTHER,
    BAND_POINTER,      // the timeline's place under the mouse
    BAND_COLOURS
};
// Red, green, blue of each band colour (BAND_CLEAR's entry is not used).
extern const uint8_t BAND_RGB[3 * BAND_COLOURS];

// How long a key's feedback, the display at start and the mouse's cursor
// and timeline stay after the last event.
constexpr uint32_t FEEDBACK_MS = 2000;

// The timeline, in the bottom band: columns TIMELINE_LEFT..TIMELINE_RIGHT-1
// (centred on the screen, so its middle is the demo's middle), rows
// TIMELINE_TOP.. of the band. A press anywhere in the bottom band seeks.
constexpr int TIMELINE_LEFT = 4;
constexpr int TIMELINE_RIGHT = SCREEN_WIDTH - TIMELINE_LEFT;
constexpr int TIMELINE_TOP = 2;
constexpr int TIMELINE_ROWS = 5;
// The moment (ms) under screen column `x` of a demo `total_ms` long, and
// the column of a moment; both clamped to the timeline.
int64_t timeline_ms(int x, int64_t total_ms);
int timeline_x(int64_t ms, int64_t total_ms);
// Whether screen line `y` lies in the bottom band.
bool in_bottom_band(int y);

// The scenes as the timeline marks them: each one's name and first ms.
struct osd_scenes {
    const char* const* names;
    const int64_t* starts_ms;
    int count;
};
// The scene a moment lies in (the last one started by then; 0 before the first).
int osd_scene_at(const osd_scenes& scenes, int64_t ms);

// What the viewer shows around the picture, kept from frame to frame.
struct viewer_display {
    bool pinned = false;        // Tab: everything, for good
    uint32_t details_until = 0; // time and scene until then (the start)
    char notice[48] = "";       // a key's feedback ...
    uint32_t notice_until = 0;  // ... until then
    int notice_volume = -1;     // 0..99: the notice is the volume, with a bar
    bool pointer_active = false;  // the mouse moved lately: cursor and timeline
    uint32_t pointer_until = 0;
    int pointer_x = -1, pointer_y = -1;  // screen pixels
};

// One frame's facts for the display.
struct osd_frame {
    uint32_t now;  // the wall clock (ms), for the display's own timers
    int elapsed_ms;
    int total_ms;
    int position;
    int fps;
    bool paused;
    bool looping;  // the scene plays again and again
    osd_scenes scenes;
};

// The display at start: time and scene for FEEDBACK_MS.
void show_details(viewer_display& d, uint32_t now);
// A line of feedback for FEEDBACK_MS (cut to fit); a volume of 0..99 adds a
// bar, -1 none.
void show_notice(viewer_display& d, uint32_t now, const char* text, int volume = -1);
// The mouse moved (or pressed) at screen pixel (x, y): cursor and timeline
// show for FEEDBACK_MS.
void pointer_moved(viewer_display& d, uint32_t now, int x, int y);
// Whether the mouse's cursor should show now (false FEEDBACK_MS after it
// last moved).
bool pointer_visible(viewer_display& d, uint32_t now);

// Milliseconds from `now` until the next of the display's timers runs out
// (the start's details, a notice, the mouse's cursor and timeline), when the
// bands change by themselves; NO_DISPLAY_TIMER when none runs.
constexpr uint32_t NO_DISPLAY_TIMER = UINT32_MAX;
uint32_t display_timer_ms(const viewer_display& d, uint32_t now);

// Draws both bands for this frame (all BAND_CLEAR where the display shows
// nothing). True when anything was drawn.
bool draw_display(viewer_display& d, const osd_frame& frame, uint8_t* top_band, uint8_t* bottom_band);

// Writes `text` with its top-left corner at (x, y) of a band, in `colour`
// where the font has ink; characters outside printable ASCII show as '?'.
// Returns the x after the text.
int draw_status_text(uint8_t* band, int x, int y, const char* text, uint8_t colour);
