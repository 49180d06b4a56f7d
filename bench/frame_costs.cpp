// The whole demo captured offline, for callgrind: after each frame the costs
// collected so far are written out and zeroed, named by the frame's scene and
// position. Run it as scripts/bench-frames.sh does, collecting only inside
// draw_frame; outside valgrind it just plays the demo through.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/offline_demo.h"
#include "runner/script/schedule.h"

namespace {

constexpr const char* PROGRAM = "frame_costs";
constexpr int MAX_RUN_MS = 30 * 60 * 1000;

// The scene table's name for the frame's scene ("none" past the song's end).
const char* scene_label(int position) {
    const demo_scene* scene = scene_at(position);
    return scene ? scene->name : "none";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc < 2 || argc > 4 ? stderr : stdout, "usage: %s FPS [FIRST_POSITION [LAST_POSITION]]\n",
                     PROGRAM);
        return argc < 2 || argc > 4 ? 2 : 0;
    }
    const int fps = std::atoi(argv[1]);
    const int first = argc > 2 ? std::atoi(argv[2]) : 0;
    const int last = argc > 3 ? std::atoi(argv[3]) : 1 << 30;
    if (fps < 1 || fps > 1000) {
        std::fprintf(stderr, "%s: FPS wants 1 to 1000\n", PROGRAM);
        return 2;
    }
    offline_demo demo;
    demo.keep_audio = false;
    if (!offline_start(demo, fps)) {
        std::fprintf(stderr, "%s: the sound system refused to start\n", PROGRAM);
        return 1;
    }
    // Costs gathered before the first frame (start-up) are dropped.
    CALLGRIND_ZERO_STATS;
    char name[64];
    for (;;) {
        const offline_frame f = offline_next_frame(demo);
        // Frames outside the range still run (the demo's state depends on
        // them) but their costs are dropped.
        if (f.position >= first && f.position <= last) {
            std::snprintf(name, sizeof name, "frame %lld %d %s", static_cast<long long>(f.index), f.position,
                          scene_label(f.position));
            CALLGRIND_DUMP_STATS_AT(name);
        } else {
            CALLGRIND_ZERO_STATS;
        }
        if (f.last || f.position > last || f.elapsed > MAX_RUN_MS) break;
    }
    return 0;
}
