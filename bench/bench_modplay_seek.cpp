// The module player's seek to half a second before a song's end (its End
// key, or a key press near the end): the song replayed tick by tick from its
// start with every row followed, stereo at 44100 Hz. The modules come from
// the shared corpus (OMBROLUX_SHARED_CORPUS names another folder); without
// it the benchmarks say so and skip.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/shared_rand.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "tools/modplay/module_forms.h"
#include "tools/modplay/render.h"

namespace {

void BM_ModplaySeekNearTheEnd(benchmark::State& state, const char* file) {
    const char* corpus = std::getenv("OMBROLUX_SHARED_CORPUS");
    std::ifstream in(std::string(corpus ? corpus : OMBROLUX_SHARED_CORPUS_DIR) + "/mods/" + file, std::ios::binary);
    static std::vector<uint8_t> module;  // stays loaded while the song plays
    module.assign(std::istreambuf_iterator<char>(in), {});
    if (module.empty()) {
        state.SkipWithError("not in the shared corpus");
        return;
    }
    // The forms the player reads as it reads them (an 8-channel M.K. told by its size, ...).
    const module_form form = recognise_form(module);
    if (form == module_form::eight_channel_mk) mark_eight_channels(module);
    if ((form == module_form::split_eight && !join_split_patterns(module)) ||
        (form == module_form::odd_channels && !pad_odd_channels(module))) {
        state.SkipWithError("truncated");
        return;
    }
    pt_offlinedriver(OUTPUT_RATE_16_BIT);
    reset_shared_rand();
    if (!pt_loadmodchecked(module.data(), module.size())) {
        state.SkipWithError(load_error);
        return;
    }
    render_engine e;
    render_settings settings;
    settings.stereo = true;
    if (!render_start(e, settings)) {
        state.SkipWithError("the tick source refused the rate");
        return;
    }
    const uint64_t end = render_map(e, uint64_t(3600) * OUTPUT_RATE_16_BIT).frames;
    const uint64_t target = end - OUTPUT_RATE_16_BIT / 2;
    for (auto _ : state) {
        render_seek(e, target);
        benchmark::DoNotOptimize(e.samples_out);
    }
    state.SetLabel(std::to_string(double(target) / OUTPUT_RATE_16_BIT) + " s");
}

}  // namespace

BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, listen, "xmp_listen.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, crystals, "xmp_crystals.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, ode2ptk, "xmp_ode2ptk.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, ponylips, "xmp_ponylips.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, lotus10, "bt_lotus10.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, gidion, "xmp_Gidion_Graveland.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, blue_damage, "xmp_blue_damage.mod")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ModplaySeekNearTheEnd, finetune, "ompt_finetune.mod")->Unit(benchmark::kMicrosecond);
