/*
 * Places the picture inside the taller screen surface.
 */
#include "core/present.h"

#include <cstring>

#include "core/screen.h"

void copy_frame_to_surface(uint8_t* pixels, int pitch, const uint8_t* source) {
    if (pitch == SCREEN_WIDTH) {
        std::memcpy(pixels + PICTURE_SCREEN_OFFSET, source, PICTURE_BYTES);
        return;
    }
    // Padded lines: with a pitch of 384 the picture starts at byte 20 * 384 = 7680.
    for (int y = 0; y < PICTURE_HEIGHT; ++y)
        std::memcpy(pixels + (PICTURE_TOP_LINE + y) * pitch, source + y * PICTURE_WIDTH, PICTURE_WIDTH);
}
