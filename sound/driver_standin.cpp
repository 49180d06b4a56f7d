// Stand-in for the output drivers and tick sources until the sound system
// issue lands: no sound; the song position follows a wall clock at the built-in
// song's pace (6 ticks a row) from pt_starttimer on.
#include <atomic>
#include <chrono>
#include <cstdio>

#include "sound/pt_driver.h"
#include "sound/ticks.h"

pt_driver_ops pt_driver;
int output_mode = 0;
const char* driver_name = "";
const char* driver_error = "";

namespace {
std::atomic<int> published{-37};
std::chrono::steady_clock::time_point started;
int tick_rate = 0;
}  // namespace

int pt_choosedriver() {
    std::puts("");
    char word[16];
    if (std::scanf("%15s", word) != 1) return 0;
    return pt_nosounddriver();
}

int pt_sdldriver(int) { return 0; }

int pt_nosounddriver() {
    // Voice operations that do nothing, so the real loader and replayer can run.
    pt_driver.definesample = [](int, const int8_t*, unsigned, unsigned, unsigned, int) { return 1; };
    pt_driver.setperiod = [](int) {};
    pt_driver.setvoices = [](int) {};
    pt_driver.setpos = [](unsigned) {};
    pt_driver.selectvoice = [](int) {};
    pt_driver.setpan = [](int) {};
    pt_driver.setsample = [](int) {};
    pt_driver.setvolume = [](int) {};
    pt_driver.setmaster = [](int) {};
    driver_name = "Super Vok NoSound Device 2.0c";
    output_mode = 0;
    return 1;
}

void pt_starttimer(int rate) {
    tick_rate = rate;
    started = std::chrono::steady_clock::now();
}

void pt_stop() { tick_rate = 0; }

int pt_songpos() {
    if (tick_rate == 0) return published.load();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started).count();
    const long long rows = ms * tick_rate / 6000;
    return int(rows / 64 * 100 + rows % 64);
}

void pt_publishpos(int orderpos, int row) { published.store(orderpos * 100 + row); }
