// Ombrolux on the desktop and the console: the entry point that joins the
// runner to the platform (display, buttons, clock, mixer device) and runs the
// frame loop until the song ends (or the viewer ends it), then leaves for the
// menu program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "core/time_units.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/mixer_device.h"
#include "output/output_file.h"
#include "output/png_image.h"
#include "runner/frame.h"
#include "runner/time/moment.h"
#include "runner/viewer/osd.h"
#include "runner/script/palettes.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/script/schedule.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"
#include "runner/time/song_wait.h"
#include "runner/viewer/viewer.h"
#include "runner/viewer/volume.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

constexpr const char* PROGRAM = "ombrolux";
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// How long to wait for the music before running on the silent driver instead.
constexpr uint32_t SONG_WAIT_LIMIT_MS = 3000;
// A display's refresh when it cannot be asked (SDL 1.2 cannot tell).
constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr int MAX_SCALE = 16;
// While paused and free-running, the loop still rests this long per frame.
constexpr uint32_t PAUSED_REST_MS = MS_PER_SECOND / DEFAULT_REFRESH_HZ;
// A paused demo whose screen stands still sleeps until an event or the
// display's next timer, and looks again after this long at the latest.
constexpr uint32_t PAUSED_IDLE_MAX_MS = MS_PER_SECOND;

void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: %s [OPTION]...\n"
                 "Plays the Ombrolux demo in a 320x240 window (or on the console's screen).\n"
                 "\n"
                 "  --at WHEN     start at a moment: a song position (order x 100 + row,\n"
                 "                e.g. 232), a time (1:30, 95.5s) or a scene's name:\n"
                 "                %s\n"
                 "  --paused      start paused (at the start, or at --at)\n"
                 "  --save-moment FILE  at the end, write the moment shown and whether it was\n"
                 "                paused to FILE as the options that start there again, e.g.\n"
                 "                '--at 83.456s --paused' (make live restarts with them)\n"
                 "  --fullscreen  start in fullscreen\n"
                 "  --scale N     window scale, a whole number 1..%d (default: the largest\n"
                 "                that fits the desktop; wins over SDL12COMPAT_WINDOW_SCALING)\n"
                 "  --mute        play without sound (the song still keeps time)\n"
                 "  --stats       at the end, print one line: frames drawn, seconds, frames\n"
                 "                per second, the slowest frame and the CPU time used\n"
                 "  --help        show this help and exit\n"
                 "  --version     show the version and exit\n"
                 "\n"
                 "Keys: Space pauses and resumes; . and , step one frame on and back (paused);\n"
                 "Left and Right go 10 s back and on; Page Up and Page Down (or [ and ]) go to\n"
                 "the previous and next scene; L plays the current scene again and again (L\n"
                 "again stops); Home starts again; Tab shows the time, scene, position, frame\n"
                 "rate and timeline above and below the picture; + and - change the volume;\n"
                 "Escape, Q or X end the demo; F11 or Alt+Enter toggle fullscreen; F12 saves\n"
                 "the screen as ombrolux-POSITION.png in the current folder (-2, -3, ... when\n"
                 "taken). The mouse: a click or drag in the bottom band seeks. A game pad:\n"
                 "Start or Back ends, the shoulder buttons or the pad's up and down change the\n"
                 "volume, A pauses, left and right seek.\n"
                 "Without a display it stops with an error unless SDL_VIDEODRIVER chooses a\n"
                 "video driver (SDL_VIDEODRIVER=dummy runs it unseen).\n",
                 PROGRAM, scene_name_lines(16, 78).c_str(), MAX_SCALE);
}

struct options {
    bool fullscreen = false;
    int scale = 0;
    bool mute = false;
    bool stats = false;
    bool start_at = false;
    moment at;
    bool paused = false;
    std::string save_moment;  // empty: none
};

constexpr int RUN_DEMO = -1;

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM, message.c_str(), PROGRAM);
    return EXIT_USAGE;
}

// RUN_DEMO, or the status to exit with at once.
int read_arguments(int argc, char** argv, options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        // --help and --version stand alone.
        if ((arg == "--help" || arg == "--version") && argc > 2)
            return usage_error(std::string("unknown argument '") + argv[i == 1 ? 2 : 1] + "'");
        if (arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %s\n", PROGRAM, OMBROLUX_VERSION);
            return 0;
        } else if (arg == "--fullscreen") {
            opt.fullscreen = true;
        } else if (arg == "--mute") {
            opt.mute = true;
        } else if (arg == "--stats") {
            opt.stats = true;
        } else if (arg == "--paused") {
            opt.paused = true;
        } else if (arg == "--save-moment") {
            if (!has_value || !*argv[i + 1]) return usage_error("--save-moment needs a file name");
            opt.save_moment = argv[++i];
        } else if (arg == "--scale") {
            if (!has_value) return usage_error("--scale needs a number");
            char* end = nullptr;
            const long scale = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || scale < 1 || scale > MAX_SCALE)
                return usage_error(std::string("--scale: '") + argv[i] + "' is not a whole number 1.." +
                                   std::to_string(MAX_SCALE));
            opt.scale = int(scale);
        } else if (arg == "--at") {
            if (!has_value) return usage_error("--at needs a moment");
            std::string reason;
            if (!parse_moment(argv[++i], opt.at, reason)) return usage_error(std::string("--at: ") + reason);
            opt.start_at = true;
        } else {
            return usage_error("unknown argument '" + arg + "'");
        }
    }
    return RUN_DEMO;
}

bool song_started() { return wait_for_song(SONG_WAIT_LIMIT_MS, pt_songpos, platform_ticks, platform_sleep); }

bool desktop_muted = false;

// The sound system's driver choice reads one line from standard input: the
// demo supplies it itself (44100 Hz platform audio, or none when muted). The
// music is never loaded without a driver.
int choose_desktop_driver() {
    std::ungetc('\n', stdin);
    std::ungetc(desktop_muted ? '0' : '2', stdin);
    return pt_choosedriver() || pt_nosounddriver();
}

constexpr demo_sound DESKTOP_SOUND{choose_desktop_driver, pt_starttimer, pt_stop, song_started};

// The song laid out in samples: where the scenes are, and which position any
// moment belongs to. Built before the music starts.
song_map map;

// The picture and moment last drawn, for the screenshot key and the pause.
const uint8_t* shown_picture = nullptr;
int shown_position = 0;
int shown_elapsed = 0;

shown_clock shown;
bool paused = false;
bool redraw_while_paused = false;
// While paused with sound: the frame count the device plays up to, which the
// picture still runs on to (0 once it got there).
int64_t pause_tail = 0;
pad_layout pad_numbering = PAD_CONSOLE;

// The on-screen display, the keys' feedback and the timeline, in the bands
// above and below the picture.
viewer_display display;
uint8_t top_band[BAND_BYTES];
uint8_t bottom_band[BAND_BYTES];
// The bands as last presented: a paused screen is presented again only when
// something on it changes.
uint8_t shown_top_band[BAND_BYTES];
uint8_t shown_bottom_band[BAND_BYTES];
constexpr uint32_t FPS_WINDOW_MS = MS_PER_SECOND;
// The scenes for the timeline: names and first moments.
const char* scene_names[DEMO_CHAPTERS];
int64_t scene_starts[DEMO_CHAPTERS];

// The scene that plays again and again (L), or -1.
int looped_scene = -1;
// A moment the mouse asked for, taken once per frame however often it moves.
int64_t pointer_target = -1;
bool dragging = false;

void notice(const char* text, int volume = -1) { show_notice(display, platform_ticks(), text, volume); }

bool file_exists(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

// F12: the screen as shown, with its palette, as ombrolux-POSITION.png in the
// current folder (never over an earlier one).
void save_screenshot() {
    if (!shown_picture) return;
    const std::string path = screenshot_name(shown_position, file_exists);
    std::string error;
    if (!write_screen_png(path, shown_picture, display_palette, &error)) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, path.c_str(), error.c_str());
        notice(("cannot save " + path).c_str());
        return;
    }
    std::printf("saved %s\n", path.c_str());
    std::fflush(stdout);
    notice(("saved " + path).c_str());
}

// What a paused demo shows after a seek: exactly the moment sought.
demo_moment held_moment{};

// The song, its voices and the scenes brought to frame `frame` of a grid
// (the live one's frames are milliseconds) under the music's lock; a paused
// demo stays paused there, showing that moment. A looped scene becomes the
// one landed in.
demo_moment go_to_frame(int64_t frame, int fps) {
    lock_music();
    const demo_moment m = seek_demo(map, frame, fps);
    unlock_music();
    clock_sought(shown, m.elapsed, platform_ticks());
    pause_tail = 0;
    if (looped_scene >= 0) looped_scene = chapter_at(m.position);
    if (paused) {
        redraw_while_paused = true;
        held_moment = m;
        shown_elapsed = m.elapsed;
    }
    return m;
}

demo_moment go_to(int64_t target_ms) { return go_to_frame(target_ms, LIVE_FPS); }

// With sound, the device plays out what it was given after the pause, so the
// picture runs on to the last frame mixed and the music resumes from there:
// nothing is heard twice. Without sound, resuming re-times the silent ticks
// from the moment on screen.
void toggle_pause() {
    if (!paused) {
        hold_music(true);
        paused = true;
        pause_tail = shown.audio ? music_frames_done() : 0;
        return;
    }
    paused = false;
    pause_tail = 0;
    if (!shown.audio) {
        go_to(shown_elapsed);
        hold_music(false);
        return;
    }
    clock_sought(shown, resume_ms(music_frames_done()), platform_ticks());
    hold_music(false);
}

// While paused, one frame of the step grid on or back (playing, the first
// step pauses where the picture stands).
void step(int direction) {
    if (!paused) toggle_pause();
    go_to_frame(step_frame(shown_elapsed, direction, live_end_ms(map)), STEP_FPS);
    show_details(display, platform_ticks());
}

void toggle_loop() {
    char text[sizeof display.notice];
    if (looped_scene >= 0) {
        looped_scene = -1;
        std::snprintf(text, sizeof text, "loop off");
    } else {
        looped_scene = chapter_at(shown_position);
        std::snprintf(text, sizeof text, "loop %s: on", demo_chapters[looped_scene].name);
    }
    notice(text);
}

// The volume after a step, as a number and a bar.
void volume_notice() {
    char text[sizeof display.notice];
    std::snprintf(text, sizeof text, "volume %d", runner.volume_left);
    notice(text, runner.volume_left);
}

void act(viewer_action action) {
    if (act_on_runner(action)) {
        if (action == ACTION_VOLUME_UP || action == ACTION_VOLUME_DOWN) volume_notice();
        return;
    }
    switch (action) {
        case ACTION_NONE: return;
        case ACTION_PAUSE: toggle_pause(); return;
        case ACTION_DISPLAY: display.pinned = !display.pinned; return;
        case ACTION_STEP_FORWARD: step(1); return;
        case ACTION_STEP_BACK: step(-1); return;
        case ACTION_LOOP_SCENE: toggle_loop(); return;
        default: break;
    }
    const int64_t target = seek_target_ms(map, action, shown_elapsed, shown_position);
    if (target < 0) return;
    const demo_moment m = go_to(target);
    if (action == ACTION_PREVIOUS_SCENE || action == ACTION_NEXT_SCENE || action == ACTION_RESTART)
        notice(demo_chapters[chapter_at(m.position)].name);
    else
        show_details(display, platform_ticks());
}

// Any key, button or mouse event since the last frame shown: a paused
// screen is shown again for it.
bool input_arrived = true;

// The mouse: moving shows the cursor and the timeline; a press in the bottom
// band, and a drag from there, seeks to the moment under the pointer.
void mouse_event(int event, int x, int y) {
    input_arrived = true;
    pointer_moved(display, platform_ticks(), x, y);
    if (event == POINTER_PRESS && in_bottom_band(y)) dragging = true;
    if (dragging) pointer_target = timeline_ms(x, live_end_ms(map));
    if (event == POINTER_RELEASE) dragging = false;
}

void key_pressed(int key_code) {
    input_arrived = true;
    act(action_for_key(key_code));
}
// The console's pad goes through its own button rule (every press writes the
// volume); a game controller's buttons are the viewer's actions.
void pad_pressed(int button) {
    input_arrived = true;
    if (pad_numbering == PAD_CONSOLE) {
        handle_button(button);
        if (button == console_button::VOLUME_UP || button == console_button::VOLUME_DOWN) volume_notice();
    } else {
        act(action_for_pad(button, PAD_CONTROLLER));
    }
}

// Frames until the song passes its end or the viewer ends it: paced to the
// display on a desktop, free running on the console, where flipping is
// cheap and nothing else runs.
frame_stats run_frame_loop() {
    set_screenshot_handler(save_screenshot);
    frame_pacer pacer;
    pacer.refresh_hz = frame_loop_free_running() ? 0 : DEFAULT_REFRESH_HZ;
    frame_stats stats;
    set_screen_bands(top_band, bottom_band, BAND_RGB, BAND_COLOURS);
    set_pointer_handler(mouse_event);
    const int total_ms = int(live_end_ms(map));
    for (int i = 0; i < DEMO_CHAPTERS; ++i) {
        scene_names[i] = demo_chapters[i].name;
        scene_starts[i] = scene_start_ms(map, i);
    }
    show_details(display, platform_ticks());
    uint32_t fps_window_start = platform_ticks();
    int frames_in_window = 0;
    int fps = 0;
    for (;;) {
        const uint32_t begin = platform_ticks();
        poll_input(key_pressed, pad_pressed);
        if (runner.quit_requests != 0) break;
        if (pointer_target >= 0) {
            go_to(std::min<int64_t>(pointer_target, total_ms - 1));
            pointer_target = -1;
        }
        // A pause before the first frame still shows one.
        bool drawn = false;
        if (!paused || redraw_while_paused || pause_tail > 0 || !shown_picture) {
            drawn = true;
            const bool held = paused && pause_tail == 0 && redraw_while_paused;
            const demo_moment now = held ? held_moment : shown_moment(shown, map, pt_mixedframes(), begin);
            if (paused && now.produced >= pause_tail) pause_tail = 0;
            if (!paused && looped_scene >= 0) {
                if (const int64_t again = loop_target_ms(map, looped_scene, now.position); again >= 0) {
                    go_to(again);
                    continue;
                }
            }
            if (frame_loop_done(now.position)) break;
            shown_picture = draw_frame(now.position, now.elapsed);
            shown_position = now.position;
            shown_elapsed = now.elapsed;
            redraw_while_paused = false;
        }
        const osd_frame facts{begin,         shown_elapsed, total_ms,
                              shown_position, fps,          paused,
                              looped_scene >= 0, {scene_names, scene_starts, DEMO_CHAPTERS}};
        draw_display(display, facts, top_band, bottom_band);
        show_pointer(pointer_visible(display, begin));
        const bool bands_changed = std::memcmp(top_band, shown_top_band, BAND_BYTES) != 0 ||
                                   std::memcmp(bottom_band, shown_bottom_band, BAND_BYTES) != 0;
        if (paused && !drawn && !input_arrived && !bands_changed && !screen_outdated()) {
            // Nothing on screen changes: idle like a paused player, and count
            // the idle time in no frame rate.
            wait_for_input(std::min(display_timer_ms(display, begin), PAUSED_IDLE_MAX_MS));
            fps_window_start = platform_ticks();
            frames_in_window = 0;
            continue;
        }
        input_arrived = false;
        std::memcpy(shown_top_band, top_band, BAND_BYTES);
        std::memcpy(shown_bottom_band, bottom_band, BAND_BYTES);
        present_frame(shown_picture);
        const uint32_t end = platform_ticks();
        count_frame(stats, begin, end);
        ++frames_in_window;
        if (end - fps_window_start >= FPS_WINDOW_MS) {
            fps = int(frames_in_window * FPS_WINDOW_MS / (end - fps_window_start));
            frames_in_window = 0;
            fps_window_start = end;
        }
        uint32_t wait = pacer_wait(pacer, end);
        if (paused && wait == 0) wait = PAUSED_REST_MS;
        if (wait > 0) platform_sleep(wait);
    }
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    options opt;
    if (const int status = read_arguments(argc, argv, opt); status != RUN_DEMO) return status;
    choose_display(opt.fullscreen, opt.scale);
    open_display();
    set_volume_device(mixer_write_pcm);
    read_volume(mixer_read_pcm);
    pad_numbering = pad_in_controller_layout() ? PAD_CONTROLLER : PAD_CONSOLE;

    desktop_muted = opt.mute;
    // The map runs the song silently, so it is made before the music starts.
    if (!prepare_demo(DESKTOP_SOUND, &map)) {
        std::fprintf(stderr, "%s: the sound system did not start: %s\n", PROGRAM, *load_error ? load_error : driver_error);
        close_display();
        return EXIT_FAILED;
    }
    int64_t start_ms = 0;
    if (opt.start_at) {
        start_ms = first_frame_at(map, opt.at, LIVE_FPS);
        if (start_ms < 0) {
            close_display();
            return usage_error("the demo ends before --at " + moment_name(opt.at));
        }
    }
    if (!start_demo(DESKTOP_SOUND)) {
        std::fprintf(stderr, "%s: the music did not start, not even without sound\n", PROGRAM);
        close_display();
        return EXIT_FAILED;
    }

    shown.audio = output_mode != OUTPUT_SILENT;
    shown.latency = audio_latency_frames();
    shown.callback_frames = audio_callback_frames();
    clock_sought(shown, 0, platform_ticks());
    if (opt.paused) {
        // Held at once; the song's first buffer (mixed while the start
        // waited for it) is all that plays.
        hold_music(true);
        paused = true;
    }
    if (start_ms > 0 || opt.paused) {
        // Keys pressed before the first frame act from here.
        const demo_moment m = go_to(start_ms);
        shown_position = m.position;
        shown_elapsed = m.elapsed;
    }
    const std::clock_t cpu_start = std::clock();
    const frame_stats stats = run_frame_loop();
    if (opt.stats) {
        const double cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        std::printf("%s\n", stats_line(stats, cpu).c_str());
        std::fflush(stdout);
    }
    if (!opt.save_moment.empty()) {
        const std::string line = restart_options(shown_elapsed, paused, live_end_ms(map));
        std::string error;
        if (!output_write_whole(opt.save_moment, line.data(), line.size(), error)) {
            std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, opt.save_moment.c_str(), error.c_str());
            close_display();
            return EXIT_FAILED;
        }
    }
    exit_to_menu();
    return 0;
}
