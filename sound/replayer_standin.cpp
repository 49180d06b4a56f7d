// Stand-in for the loader and replayer until the module player issue lands.
#include "sound/loader.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

const char* load_error = "";

int pt_loadmod(uint8_t*) {
    pt_publishpos(0, 0);
    return 1;
}

void pt_initsong() {}

void pt_tick() {}
