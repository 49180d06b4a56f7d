#include "runner/time/song_wait.h"

bool wait_for_song(uint32_t limit_ms, int (*songpos)(), uint32_t (*now)(), void (*sleep_ms)(uint32_t)) {
    const uint32_t begin = now();
    // Unsigned, so a negative position (before the first row) keeps waiting.
    while (unsigned(songpos()) > FIRST_ROWS_END) {
        if (now() - begin > limit_ms) return false;
        sleep_ms(1);
    }
    return true;
}
