// Stand-in for the loader and replayer until the module player issue lands:
// no notes, but the song position moves at the built-in song's pace (6 ticks
// a row, 64 rows an order) so the scenes follow.
#include "sound/loader.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

const char* load_error = "";

namespace {
int ticks_played = -1;
}

int pt_loadmod(uint8_t*) {
    ticks_played = -1;
    pt_publishpos(-1, 63);
    return 1;
}

void pt_initsong() {}

void pt_tick() {
    const int rows = ++ticks_played / 6;
    pt_publishpos(rows / 64, rows % 64);
}
