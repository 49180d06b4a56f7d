// pt_tick cost per channel: every channel of a busy pattern plays a note and
// one of the common effect commands on every row, through the silent driver's
// voice operations (the mixer's own, so setperiod's conversion is included).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"

namespace {

struct layout {
    const char* signature;
    int channels;
};

std::vector<uint8_t> busy_module(const layout& l) {
    const size_t pattern_bytes = size_t(l.channels) * ROWS_PER_PATTERN * CELL_BYTES;
    constexpr int SAMPLE_WORDS = 4000;
    std::vector<uint8_t> m(MODULE_HEADER_BYTES + pattern_bytes + 2 * SAMPLE_WORDS);
    m[20 + 22] = SAMPLE_WORDS >> 8, m[20 + 23] = SAMPLE_WORDS & 0xFF;  // sample 1
    m[20 + 25] = 48;                                                      // volume
    m[20 + 29] = 100;                                                     // loops
    m[950] = 1;                                                           // one position, loops forever
    std::memcpy(&m[1080], l.signature, 4);
    // Arpeggio, slides, portamento, vibrato, volume slide, tremolo, retrigger.
    const uint8_t effects[][2] = {{0x0, 0x37}, {0x1, 0x02}, {0x2, 0x02}, {0x3, 0x08}, {0x4, 0x46},
                                  {0xA, 0x02}, {0x6, 0x01}, {0x7, 0x34}, {0xE, 0x93}, {0x5, 0x01}};
    const int periods[] = {856, 428, 214, 570, 320, 160, 113, 453};
    for (int cell = 0; cell < l.channels * ROWS_PER_PATTERN; ++cell) {
        uint8_t* c = &m[MODULE_HEADER_BYTES + size_t(cell) * CELL_BYTES];
        const int period = periods[cell % 8];
        const auto& fx = effects[cell % 10];
        c[0] = uint8_t(period >> 8);
        c[1] = uint8_t(period);
        c[2] = uint8_t(0x10 | fx[0]);
        c[3] = fx[1];
    }
    return m;
}

void BM_TickPerChannel(benchmark::State& state) {
    const layout layouts[] = {{"M.K.", 4}, {"8CHN", 8}, {"16CH", 16}, {"32CH", 32}};
    const layout& l = layouts[state.range(0)];
    std::vector<uint8_t> module = busy_module(l);
    pt_nosounddriver();
    if (!pt_loadmod(module.data())) {
        state.SkipWithError(load_error);
        return;
    }
    for (auto _ : state) {
        pt_tick();
        benchmark::ClobberMemory();
    }
    // Items are channel-ticks: the reported time per item is the cost per channel.
    state.SetItemsProcessed(int64_t(state.iterations()) * l.channels);
    state.SetLabel(std::to_string(l.channels) + " channels");
}
BENCHMARK(BM_TickPerChannel)->DenseRange(0, 3);

}  // namespace
