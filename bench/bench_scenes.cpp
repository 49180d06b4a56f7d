// Per-frame cost of the texture-map scenes, the glowing text, the rain and the
// picture layers. For instruction counts run one benchmark under callgrind and
// divide by the frames drawn (see the frames counter).
#include <benchmark/benchmark.h>

#include <cstring>

#include "assets/catalogue.h"
#include "effects/blur.h"
#include "effects/overlays.h"
#include "runner/frame.h"
#include "runner/scenes/picture_layers.h"
#include "runner/runner_state.h"
#include "runner/scenes/scenes.h"
#include "runner/scenes/texture_scenes.h"

namespace {

// Frames step through time like the demo does, about 30 ms apart.
constexpr int FRAME_MS = 31;

template <typename Draw>
void run_frames(benchmark::State& state, int first_elapsed, Draw draw) {
    int elapsed = first_elapsed;
    for (auto _ : state) {
        draw(elapsed);
        benchmark::DoNotOptimize(work_buffer[elapsed % 64000]);
        elapsed += FRAME_MS;
    }
    state.counters["frames"] = double(state.iterations());
}

void BM_SkullScene(benchmark::State& state) {
    prepare_scene_tables();
    reset_runner_state();
    skull_scene_start = 0;
    // Past the reveal (plain texture) when the argument is 1, inside it when 0.
    const int start = state.range(0) ? SKULL_REVEAL_END_MS : 1000;
    run_frames(state, start, [](int e) { draw_skull_scene(400, e); });
}
BENCHMARK(BM_SkullScene)->Arg(0)->Arg(1);

void BM_GargoyleScene(benchmark::State& state) {
    prepare_scene_tables();
    reset_runner_state();
    const int position = int(state.range(0));
    run_frames(state, 60000, [position](int e) { draw_gargoyle_scene(position, e); });
}
BENCHMARK(BM_GargoyleScene)->Arg(1400)->Arg(1600);

void BM_CathedralScene(benchmark::State& state) {
    prepare_scene_tables();
    reset_runner_state();
    cathedral_lettering_start = 0;
    const int position = int(state.range(0));
    run_frames(state, 5000, [position](int e) { draw_cathedral_scene(position, e); });
}
BENCHMARK(BM_CathedralScene)->Arg(2450)->Arg(2510)->Arg(2520);

// The worst case of the renderers: a map with no background at all, so every
// pixel fetches its texels (the built-in maps have 20 to 69 % background).
struct full_map {
    uint8_t coords[2 * 64000];
    uint8_t shade[64000];
    object_runs runs;
    full_map() {
        for (int i = 0; i < 64000; ++i) {
            const uint16_t o = uint16_t(i * 7 % 0xFFFF);
            std::memcpy(coords + 2 * i, &o, sizeof o);
            shade[i] = uint8_t(i);
        }
        find_object_runs(coords, runs);
    }
};
full_map full;

void BM_RenderFullMap(benchmark::State& state) {
    const texture_map map{full.coords, full.shade, &full.runs};
    const int which = int(state.range(0));
    run_frames(state, 0, [&](int e) {
        if (which == 0) render_skull(work_buffer, map, asset_ornament_texture, e / 20, 30 + e % 141);
        if (which == 1) render_two_layers(work_buffer, map, asset_ornament_texture, e * 28, e * 23, 36 + e % 169, 200);
        if (which == 2) render_lettering(work_buffer, map, asset_lettering_strip, 256 * 100 + 5, 256 * 90 + 3, 120, 80);
    });
}
BENCHMARK(BM_RenderFullMap)->Arg(0)->Arg(1)->Arg(2);

void BM_DrawTextLine(benchmark::State& state) {
    prepare_scene_tables();
    const int strength = int(state.range(0));
    run_frames(state, 0, [strength](int e) { draw_text_line(work_buffer, e % 26, -8, 88, strength); });
}
BENCHMARK(BM_DrawTextLine)->Arg(1)->Arg(32);

void BM_DrawRain(benchmark::State& state) {
    run_frames(state, 0, [](int e) { draw_rain(work_buffer, e); });
}
BENCHMARK(BM_DrawRain);

void BM_DrawStrip(benchmark::State& state) {
    run_frames(state, 0, [](int e) { draw_strip(asset_strip_1, (e / 40) % 512); });
}
BENCHMARK(BM_DrawStrip);

void BM_ApplyTreeMask(benchmark::State& state) {
    run_frames(state, 0, [](int e) { apply_tree_mask((e / 10) % 800); });
}
BENCHMARK(BM_ApplyTreeMask);

void BM_DrawOverlay(benchmark::State& state) {
    run_frames(state, 0, [](int e) { draw_overlay(work_buffer, e % 3, 0, 60); });
}
BENCHMARK(BM_DrawOverlay);

}  // namespace
