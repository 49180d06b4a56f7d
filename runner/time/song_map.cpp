#include "runner/time/song_map.h"

#include <algorithm>

#include "runner/frame.h"
#include "sound/ticks.h"

namespace {

// A song that has not reached the demo's end after half an hour never will.
constexpr int64_t LONGEST_SONG = int64_t(30) * 60 * OUTPUT_RATE_16_BIT;

bool note_step(void* user) {
    song_map& map = *static_cast<song_map*>(user);
    const int position = pt_songpos();
    // The tick that runs at the end of a buffer belongs to the next frame.
    const int64_t sample = pt_ticks.samples_done;
    if (map.count == 0 || map.steps[map.count - 1].position != position) {
        if (map.count == SONG_MAP_STEPS) return false;
        map.steps[map.count++] = {sample, position};
    }
    if (position > LAST_POSITION) {
        map.end_sample = sample;
        return false;
    }
    return true;
}

}  // namespace

void build_song_map(song_map& map) {
    map.count = 0;
    map.end_sample = LONGEST_SONG;
    pt_seek(LONGEST_SONG, note_step, &map);
    pt_seek(0);
}

int step_after(const song_map& map, int64_t produced) {
    // The last step whose sample is at or before `produced`.
    const song_step* end = map.steps + map.count;
    const song_step* after =
        std::upper_bound(map.steps, end, produced, [](int64_t s, const song_step& step) { return s < step.sample; });
    return int(after - map.steps) - 1;
}

int position_after(const song_map& map, int64_t produced) {
    const int i = step_after(map, produced);
    return i < 0 ? SONGPOS_BEFORE_FIRST_TICK : map.steps[i].position;
}

int64_t sample_reaching(const song_map& map, int position) {
    for (int i = 0; i < map.count; ++i)
        if (map.steps[i].position >= position) return map.steps[i].sample;
    return -1;
}
