// Ombrolux on the desktop and the console: the entry point that joins the
// runner to the platform (display, buttons, clock, mixer device) and runs the
// frame loop until the song ends, then leaves for the menu program.
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/catalogue.h"
#include "core/palette.h"
#include "platform/display.h"
#include "platform/mixer_device.h"
#include "platform/png_image.h"
#include "runner/frame_loop.h"
#include "runner/palettes.h"
#include "runner/runner_state.h"
#include "runner/song_wait.h"
#include "runner/volume.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

constexpr const char* PROGRAM = "ombrolux";
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int TICKS_PER_SECOND = 54;
// How long to wait for the music before running on the silent driver instead.
constexpr uint32_t SONG_WAIT_LIMIT_MS = 3000;

void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: %s [--help | --version]\n"
                 "Plays the Ombrolux demo in a 320x240 window (or on the console's screen).\n"
                 "\n"
                 "Keys: Escape, Q or X end the demo; + and - change the volume; F11 or\n"
                 "Alt+Enter toggle fullscreen; F12 saves the screen as ombrolux-POSITION.png\n"
                 "in the current folder.\n"
                 "Without a display it stops with an error unless SDL_VIDEODRIVER chooses a\n"
                 "video driver (SDL_VIDEODRIVER=dummy runs it unseen).\n"
                 "\n"
                 "  --help      show this help and exit\n"
                 "  --version   show the version and exit\n",
                 PROGRAM);
}

constexpr int RUN_DEMO = -1;

// RUN_DEMO, or the status to exit with at once.
int read_arguments(int argc, char** argv) {
    if (argc < 2) return RUN_DEMO;
    const bool help = std::strcmp(argv[1], "--help") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help) {
        usage(stdout);
        return 0;
    }
    if (argc == 2 && version) {
        std::printf("%s %s\n", PROGRAM, OMBROLUX_VERSION);
        return 0;
    }
    const char* unknown = help || version ? argv[2] : argv[1];
    std::fprintf(stderr, "%s: unknown argument '%s'\nTry '%s --help' for more information.\n", PROGRAM, unknown,
                 PROGRAM);
    return EXIT_USAGE;
}

bool song_started() { return wait_for_song(SONG_WAIT_LIMIT_MS, pt_songpos, platform_ticks, platform_sleep); }

constexpr frame_host DESKTOP{platform_ticks, poll_buttons, present_frame};

// The picture and position last shown, for the screenshot key.
const uint8_t* shown_picture = nullptr;
int shown_position = 0;

// F12: the screen as shown, with its palette, as ombrolux-POSITION.png in the
// current folder.
void save_screenshot() {
    if (!shown_picture) return;
    const std::string path = "ombrolux-" + std::to_string(shown_position) + ".png";
    std::string error;
    if (!write_screen_png(path, shown_picture, display_palette, &error)) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, path.c_str(), error.c_str());
        return;
    }
    std::printf("saved %s\n", path.c_str());
    std::fflush(stdout);
}

// Frames until the song passes its end or a quit button was pressed: free
// running, as on the console, where flipping is cheap and nothing else runs.
void run_frame_loop(uint32_t start_ticks) {
    set_screenshot_handler(save_screenshot);
    for (;;) {
        const frame_step_result shown = run_frame_step(DESKTOP, start_ticks);
        shown_picture = shown.picture;
        shown_position = shown.position;
        if (shown.done) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = read_arguments(argc, argv); status != RUN_DEMO) return status;
    reset_runner_state();
    open_display();
    set_volume_device(mixer_write_pcm);
    read_volume(mixer_read_pcm);

    // The driver choice reads one line from standard input: the demo supplies
    // it itself (44100 Hz platform audio).
    std::ungetc('\n', stdin);
    std::ungetc('2', stdin);
    if (!pt_choosedriver()) pt_nosounddriver();  // never load without a driver
    pt_loadmod(asset_module);
    prepare_scene_tables();
    if (!pt_starttimer(TICKS_PER_SECOND) || !song_started()) {
        // The audio device took the music but never played it: run silently.
        // The song stays loaded (its cells are converted in place, once).
        pt_stop();
        pt_nosounddriver();
        pt_seek(0);  // the song starts again with the clock
        if (!pt_starttimer(TICKS_PER_SECOND) || !song_started()) {
            std::fprintf(stderr, "%s: the music did not start, not even without sound\n", PROGRAM);
            pt_stop();
            close_display();
            return EXIT_FAILED;
        }
    }

    const uint32_t start_ticks = platform_ticks();
    set_palette_range(0, PALETTE_ENTRIES, palette_bytes(PALETTE_BLACK));
    run_frame_loop(start_ticks);
    exit_to_menu();
    return 0;
}
