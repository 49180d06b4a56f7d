// Seeking in the demo: from the start to its last second, the song replayed
// tick by tick with the voices moved on unmixed, and the runner's state set
// from the song map. Under callgrind (make bench) the figure includes the
// start-up and the map's one silent pass over the song.
#include <benchmark/benchmark.h>

#include "runner/offline_demo.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"

namespace {

song_map demo_map;

void BM_SeekToLastSecond(benchmark::State& state) {
    offline_demo demo;
    demo.keep_audio = false;
    if (!offline_start(demo, LIVE_FPS)) {
        state.SkipWithError("the demo did not start");
        return;
    }
    build_song_map(demo_map);
    const int64_t last_second = ms_of_samples(demo_map.end_sample) - 1000;
    for (auto _ : state) {
        const demo_moment m = seek_demo(demo_map, last_second, LIVE_FPS);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_SeekToLastSecond)->Unit(benchmark::kMillisecond);

}  // namespace
