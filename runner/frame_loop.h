#pragma once
#include <cstdint>

// Runs frames from start_ticks on until the song passes its end or a quit
// button was pressed.
void run_frame_loop(uint32_t start_ticks);
