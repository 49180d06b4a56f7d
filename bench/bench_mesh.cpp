// The mesh scenes and the halftone, one frame per iteration. Under callgrind
// (--toggle-collect on the function named in each case) instructions per frame
// = collected instructions / iterations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "effects/halftone.h"
#include "runner/frame.h"
#include "runner/scenes/mesh_scenes.h"
#include "runner/runner_state.h"
#include "runner/script/schedule.h"

namespace {

constexpr int ITERATIONS = 20;
constexpr int FRAME_MS = 20;

void prepare() {
    reset_runner_state();
    prepare_scene_tables();
}

// The whole forest scene: background, the two balls, the tree mask; with the
// black table (800) and with the moving white bands (1050).
void BM_forest_frame(benchmark::State& state) {
    prepare();
    const int position = int(state.range(0));
    int elapsed = 60000;
    for (auto _ : state) {
        frame_target = work_buffer;
        draw_scenes(position, elapsed);
        benchmark::DoNotOptimize(work_buffer);
        elapsed += FRAME_MS;
    }
}
BENCHMARK(BM_forest_frame)->Arg(800)->Arg(1050)->Iterations(ITERATIONS);

// The balls alone: one colour throughout (800, no depth tested) and bands (1050).
void BM_forest_meshes(benchmark::State& state) {
    prepare();
    const int position = int(state.range(0));
    int elapsed = 60000;
    for (auto _ : state) {
        draw_forest_meshes(position, elapsed);
        benchmark::DoNotOptimize(work_buffer);
        elapsed += FRAME_MS;
    }
}
BENCHMARK(BM_forest_meshes)->Arg(800)->Arg(1050)->Iterations(ITERATIONS);

// The letter scene before (1900) and after (2050) the halftone takes over.
void BM_letter_frame(benchmark::State& state) {
    prepare();
    const int position = int(state.range(0));
    letter_scene.letters_start = 130000;   // the letters started 10 s ago
    letter_scene.halftone_start = 134000;  // and the halftone 6 s ago
    int elapsed = 140000;
    for (auto _ : state) {
        frame_target = work_buffer;
        draw_scenes(position, elapsed);
        benchmark::DoNotOptimize(frame_target);
        elapsed += FRAME_MS;
    }
}
BENCHMARK(BM_letter_frame)->Arg(1900)->Arg(2050)->Iterations(ITERATIONS);

// draw_halftone alone at full gain on a bright picture.
void BM_halftone(benchmark::State& state) {
    halftone_init(PICTURE_WIDTH, PICTURE_HEIGHT);
    std::vector<uint8_t> src(PICTURE_BYTES), dest(PICTURE_BYTES);
    for (int k = 0; k < PICTURE_BYTES; ++k) src[k] = uint8_t(200 + (k * 7) % 56);
    for (auto _ : state) {
        std::memcpy(dest.data(), src.data(), PICTURE_BYTES);
        draw_halftone(dest.data(), src.data(), 255);
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BM_halftone)->Iterations(ITERATIONS);

}  // namespace
