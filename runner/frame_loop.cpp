// The real-time frame loop: free-running, no sleep; every animation comes from
// the clock and the song position, never from a frame count.
#include "runner/frame_loop.h"

#include <cstdio>
#include <string>

#include "core/palette.h"
#include "platform/display.h"
#include "platform/png_image.h"
#include "runner/frame.h"
#include "runner/volume.h"
#include "sound/ticks.h"

namespace {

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
        std::fprintf(stderr, "ombrolux: %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    std::printf("saved %s\n", path.c_str());
    std::fflush(stdout);
}

}  // namespace

frame_step_result run_frame_step(uint32_t start_ticks) {
    poll_buttons(handle_button);
    const int elapsed = int(platform_ticks() - start_ticks);
    const int position = pt_songpos();
    const uint8_t* picture = draw_frame(position, elapsed);
    present_frame(picture);
    return {picture, position, elapsed, frame_loop_done(position)};
}

void run_frame_loop(uint32_t start_ticks) {
    set_screenshot_handler(save_screenshot);
    for (;;) {
        const frame_step_result shown = run_frame_step(start_ticks);
        shown_picture = shown.picture;
        shown_position = shown.position;
        if (shown.done) return;
    }
}
