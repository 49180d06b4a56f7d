// Loading drawings of many primitives (both readers) and drawing thick lines,
// whose cost must follow what they cover: the primitives read, the pixels
// filled.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vector/cgm.h"
#include "vector/raster.h"
#include "vector/vector_object.h"

namespace {

uint32_t next_random(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// `count` two-point line elements in a 10000-unit square.
std::string cgm_of_lines(int count) {
    std::string text = "BEGMF 'lines';\ncolrtable 1 255 0 0;\nlinecolr 1;\n";
    uint32_t seed = 1;
    char element[80];
    for (int k = 0; k < count; ++k) {
        const uint32_t x = next_random(seed) % 10000, y = next_random(seed) % 10000;
        std::snprintf(element, sizeof element, "line (%u,%u) (%u,%u);\n", x, y, x + next_random(seed) % 300,
                      y + next_random(seed) % 300);
        text += element;
    }
    return text;
}

// A packed object of `count` one-triangle primitives.
std::vector<uint8_t> packed_triangles(int count) {
    std::vector<uint8_t> bytes = {1, 200, 10, 10};
    uint32_t seed = 2;
    for (int k = 0; k < count; ++k) {
        bytes.push_back(1);
        bytes.push_back(1);
        for (int v = 0; v < 6; ++v) {
            const uint32_t c = next_random(seed);
            bytes.push_back(uint8_t(c >> 8));
            bytes.push_back(uint8_t(c));
        }
    }
    bytes.push_back(255);
    return bytes;
}

void BM_LoadCgmLines(benchmark::State& state) {
    const std::string text = cgm_of_lines(int(state.range(0)));
    for (auto _ : state) {
        const vector_object* object =
            vobj_from_cgm_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        vobj_release_all();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadCgmLines)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadPackedTriangles(benchmark::State& state) {
    const std::vector<uint8_t> bytes = packed_triangles(int(state.range(0)));
    for (auto _ : state) {
        const vector_object* object = vobj_from_bytes(bytes.data(), bytes.size(), nullptr);
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        vobj_release_all();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadPackedTriangles)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Complexity();

std::vector<uint8_t> picture(64000);

// A width-255 line across the picture, and the same line 300 pixels below
// it, where it covers nothing (as in most tiles of a large drawing).
void BM_ThickLine(benchmark::State& state) {
    const int32_t below = int32_t(state.range(0)) * 4;
    const int32_t line[] = {-40, 100 + below, 1300, 700 + below};
    for (auto _ : state) {
        raster_line(picture.data(), line, 255, 3);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_ThickLine)->Arg(0)->Arg(300);

}  // namespace
