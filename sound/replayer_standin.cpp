// Stand-in for the loader and replayer until the module player issue lands:
// no notes, but the song position moves as a speed-6 song's does, so the
// scenes follow the music's clock.
#include "sound/loader.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

const char* load_error = "";

namespace {
constexpr int SPEED = 6;
constexpr int LAST_ROW = 63;
int tick = SPEED - 1;
int row = LAST_ROW;
int orderpos = -1;
}  // namespace

int pt_loadmod(uint8_t*) {
    pt_initsong();
    return 1;
}

void pt_initsong() {
    tick = SPEED - 1;
    row = LAST_ROW;
    orderpos = -1;
    pt_publishpos(orderpos, row);
}

void pt_tick() {
    if (++tick == SPEED) {
        tick = 0;
        if (++row > LAST_ROW) {
            row = 0;
            ++orderpos;
        }
    }
    pt_publishpos(orderpos, row);
}
