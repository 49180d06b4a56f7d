// The crawler scene's worms and centipedes, and one small triangle.
#include <benchmark/benchmark.h>

#include <vector>

#include "vector/crawler.h"
#include "vector/raster.h"

namespace {

// Never cleared between iterations, so each draw lands on top of the last.
std::vector<uint8_t> picture(64000);

void ensure_crawler() {
    // A static initialiser runs once per process, so crawler_init is called on the first use only,
    // whichever benchmark comes first.
    static const bool ready = [] {
        crawler_init();
        return true;
    }();
    (void)ready;
}

void BM_Worms16(benchmark::State& state) {
    ensure_crawler();
    int t = int(state.range(0));
    // t stays fixed, so every iteration draws the same moment.
    for (auto _ : state) {
        crawler_draw_worms(picture.data(), t, 16);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_Worms16)->Arg(0)->Arg(5000)->Arg(83800);

void BM_Centipedes8(benchmark::State& state) {
    ensure_crawler();
    int t = int(state.range(0));
    for (auto _ : state) {
        crawler_draw_centipedes(picture.data(), t, 8);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_Centipedes8)->Arg(0)->Arg(5000)->Arg(150000);

void BM_SmallTriangle(benchmark::State& state) {
    // In quarter pixels: x 600..660 is pixels 150..165 and y 380..428 is 95..107.
    const int32_t tri[] = {600, 380, 660, 396, 620, 428};  // about 15×12 pixels
    for (auto _ : state) {
        raster_triangle(picture.data(), tri, 1);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_SmallTriangle);

}  // namespace
