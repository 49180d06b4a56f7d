// Watching the demo on a desktop: keys and pad buttons as actions, moving
// about the timeline, pausing, pacing the frames to the display, and drawing
// the moment the listener hears rather than the one last mixed. Portable: the
// entry point hands in the clock, the events and the presentation.
#pragma once
#include <cstdint>
#include <string>

#include "core/input_codes.h"
#include "core/time_units.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"

enum viewer_action {
    ACTION_NONE,
    ACTION_QUIT,
    ACTION_VOLUME_UP,
    ACTION_VOLUME_DOWN,
    ACTION_PAUSE,           // pause or resume, picture and sound together
    ACTION_BACK,            // 10 s back
    ACTION_FORWARD,         // 10 s on
    ACTION_PREVIOUS_SCENE,  // this scene's start, or the one before within its first 2 s
    ACTION_NEXT_SCENE,
    ACTION_RESTART,
    ACTION_DISPLAY,         // the on-screen display on or off
    ACTION_STEP_FORWARD,    // while paused: one frame on
    ACTION_STEP_BACK,       // while paused: one frame back
    ACTION_LOOP_SCENE,      // play the current scene again and again, or stop doing so
};


// The action of a key (ACTION_NONE for keys without one).
viewer_action action_for_key(int key_code);

// How joystick 0 numbers its buttons: the console's own numbers, or the
// game-controller layout (A B X Y Back Guide Start, sticks, shoulders, D-pad
// up down left right) a desktop pad is presented in when a mapping is known.
enum pad_layout { PAD_CONSOLE, PAD_CONTROLLER };

// The action of a pad button in that layout.
viewer_action action_for_pad(int button, pad_layout layout);

// The actions that change only the runner's state, done at once: ending the
// demo (a quit request) and the volume steps (written to the device). True
// when `action` was one of those; the front end does the rest.
bool act_on_runner(viewer_action action);

// One button-down of the console's pad (joystick 0 in its own numbering): its
// action through the one binding table, then the volume pair written to the
// mixer device, as the console does after every button, bound or not.
void handle_button(int button);

constexpr int SEEK_STEP_MS = 10000;
// Page Up this early in a scene goes to the scene before.
constexpr int SCENE_BACK_GRACE_MS = 2000;

// The moment (ms since the start, a frame of the live grid) an action moves
// to from `now_ms` at song position `position`, or -1 for an action that
// does not move; past the demo's end it is the end (the demo then stops).
int64_t seek_target_ms(const song_map& map, viewer_action action, int64_t now_ms, int position);

// The frame step's grid, as the capture tool draws by default: a step is 1/60 s.
constexpr int STEP_FPS = 60;
// The frame of the step grid one step on (`direction` 1) or back (-1) from
// the moment `shown_ms`: the grid's next or previous frame, or the one it
// stands on when it lies between two; never before 0 or past `end_ms`.
int64_t step_frame(int64_t shown_ms, int direction, int64_t end_ms);

// The first live frame (= ms) of a scene, or -1 when the demo ends first.
int64_t scene_start_ms(const song_map& map, int chapter);
// While scene `chapter` loops: the moment to go back to (its start) once the
// picture has left it (it stands at `position`, or the demo ended), else -1.
int64_t loop_target_ms(const song_map& map, int chapter, int position);

// F12's file: ombrolux-POSITION.png, or -2, -3, ... before the extension
// when `taken` says that name is in use: a screenshot never overwrites.
std::string screenshot_name(int position, bool (*taken)(const std::string& name));

// Where the picture stands: the sound's moment (what is heard) or, without
// sound, the clock's.
struct shown_clock {
    bool audio = false;
    int64_t latency = 0;           // frames mixed but not yet heard
    int64_t callback_frames = 0;   // frames one audio callback mixes
    // Audio: the mixed count last seen and the clock when it changed.
    uint32_t last_mixed = 0;
    uint32_t mixed_at = 0;
    bool seen = false;
    // Nothing before this frame count is shown (set by a seek: the sound
    // from there is heard only after the latency, the picture holds until).
    int64_t floor = 0;
    // Silent: the clock reading at the demo's start.
    uint32_t origin = 0;
};

// The moment to draw now: with sound, the mixed count minus the latency,
// moved on by the clock since the count last changed (at most one
// callback's worth, so the picture never runs ahead of the sound); without,
// the clock since the start.
demo_moment shown_moment(shown_clock& clock, const song_map& map, uint32_t mixed, uint32_t now_ms);

// The clock after a seek to `target_ms` at clock reading `now_ms`.
void clock_sought(shown_clock& clock, int64_t target_ms, uint32_t now_ms);

// Where a paused run resumes with sound: the device played out everything it
// was given, so the sound stopped at the last frame mixed, `frames`, not at
// the one heard when the pause began. The first millisecond of the live grid
// whose sound starts there or later (less than a millisecond on).
constexpr int64_t resume_ms(int64_t frames) {
    return (frames * MS_PER_SECOND + OUTPUT_RATE_16_BIT - 1) / OUTPUT_RATE_16_BIT;
}

// The options that start a new run where this one stands: "--at 83.456s"
// (a time to the millisecond), then " --paused" when paused, and a newline.
// A moment at or past the demo's end `end_ms` (which --at refuses) becomes
// its last millisecond.
std::string restart_options(int64_t shown_ms, bool paused, int64_t end_ms);

// Sleeps that hold the frame loop to a display's refresh where presentation
// returns at once. Where presentation waits for the display itself, the
// frames come late anyway and no sleep is asked for.
struct frame_pacer {
    int refresh_hz = 0;  // 0: free-running
    uint32_t base = 0;
    uint32_t frames = 0;
    bool started = false;
};
// The milliseconds to sleep after a frame shown at `now_ms`.
uint32_t pacer_wait(frame_pacer& pacer, uint32_t now_ms);

// The frames drawn and their cost, for one line at the end.
struct frame_stats {
    int64_t frames = 0;
    uint32_t first_ms = 0;
    uint32_t last_ms = 0;
    uint32_t slowest_ms = 0;
};
// One frame drawn between `begin_ms` and `end_ms`.
void count_frame(frame_stats& stats, uint32_t begin_ms, uint32_t end_ms);
// "frames N, seconds S, fps F, slowest frame M ms, cpu C s".
std::string stats_line(const frame_stats& stats, double cpu_seconds);
