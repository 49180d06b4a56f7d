// Stand-in for the scene schedule until the scenes issue lands: the strips and
// the title picture, so that the demo shows something in time with the song.
#include <cstring>

#include "assets/catalogue.h"
#include "runner/runner_state.h"
#include "runner/scenes.h"

void draw_scenes(int position, int elapsed) {
    if (position >= 3000) return;
    if (position >= 232 && position < 300) {
        std::memcpy(work_buffer, asset_title_picture, PICTURE_BYTES);
        return;
    }
    std::memset(work_buffer, 0, PICTURE_BYTES);
    const uint8_t* strip = position < 1100 ? asset_strip_1 : position < 2800 ? asset_strip_2 : asset_strip_3;
    const int offset = (elapsed / 40) % 512;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 320; ++x) work_buffer[(80 + y) * 320 + x] = strip[y * 512 + (x + offset) % 512];
}

void run_text_cues(int, int) {}
