// The mixer's cost: one 2048-sample mono block of four voices, and one whole
// audio callback at 44100 Hz (three ticks and their mixing) against the
// 46.4 ms the buffer lasts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "assets/catalogue.h"
#include "core/time_units.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

constexpr int VOICES = 4;
constexpr int SAMPLE_BYTES = 16384;
constexpr double BUFFER_MS = double(MS_PER_SECOND) * AUDIO_BUFFER_SAMPLES / OUTPUT_RATE_16_BIT;

std::vector<int8_t> wave = [] {
    std::vector<int8_t> bytes(SAMPLE_BYTES);
    for (int i = 0; i < SAMPLE_BYTES; ++i) bytes[size_t(i)] = int8_t((i * 37) ^ (i >> 3));
    return bytes;
}();

// Looping voices at different pitches, as a busy row of the song plays them.
void start_voices(int voices) {
    pt_definesample(1, wave.data(), SAMPLE_BYTES, 1024, SAMPLE_BYTES - 2, 1);
    pt_setvoices(voices);
    const int periods[VOICES] = {214, 320, 428, 113};
    for (int v = 0; v < voices; ++v) {
        pt_selectvoice(v);
        pt_setsample(1);
        pt_setvolume(64);
        pt_setperiod(periods[v]);
        pt_setpos(0);
    }
}

// Argument: the number of voices playing (0 gives the cost of the block alone).
void mix_mono(benchmark::State& state, bool interpolate) {
    pt_initvoices(OUTPUT_RATE_16_BIT);
    pt_setmaster(64);
    pt_mixer.interpolate = interpolate;
    start_voices(int(state.range(0)));
    std::vector<int16_t> out(AUDIO_BUFFER_SAMPLES);
    for (auto _ : state) {
        pt_mixmono(out.data(), AUDIO_BUFFER_SAMPLES, 1);
        benchmark::DoNotOptimize(out.data());
    }
    pt_mixer.interpolate = false;
    state.SetItemsProcessed(state.iterations() * AUDIO_BUFFER_SAMPLES);
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(state.iterations()) * AUDIO_BUFFER_SAMPLES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixMono16Nearest(benchmark::State& state) { mix_mono(state, false); }
void BM_MixMono16Interpolated(benchmark::State& state) { mix_mono(state, true); }

// The real callback path: the built-in module (as far as the loader provides
// it) plus four running voices, three ticks per 2048-sample buffer.
void BM_AudioCallback44100(benchmark::State& state) {
    pt_offlinedriver(OUTPUT_RATE_16_BIT);
    static const int loaded = pt_loadmod(asset_module);  // converts in place: once
    benchmark::DoNotOptimize(loaded);
    start_voices(VOICES);
    pt_startoffline(MODULE_TICK_RATE);
    std::vector<uint8_t> buffer(AUDIO_BUFFER_SAMPLES * 2);
    for (auto _ : state) {
        pt_audiocallback(nullptr, buffer.data(), int(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    // Share of the buffer's playing time spent producing it, in percent.
    state.counters["buffer_percent"] = benchmark::Counter(
        double(state.iterations()) * BUFFER_MS * 1e-3 / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_MixMono16Nearest)->Arg(VOICES)->Arg(0);
BENCHMARK(BM_MixMono16Interpolated)->Arg(VOICES);
BENCHMARK(BM_AudioCallback44100);
