// ombrolux-modplay renders through the platform-audio callback in pieces of
// exactly one tick so it can watch every tick; the samples must be the ones
// the demo's 2048-sample device buffers get.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

namespace {

// Kept in tests/data, or only in the shared corpus (read when present).
const std::string kept = std::string(OMBROLUX_CORPUS_DIR) + "/mods/";
const std::string shared = std::string(OMBROLUX_SHARED_CORPUS_DIR) + "/mods/";

// Renders `samples` samples of the module, calling the callback with pieces
// of the given sizes in turn (after an empty first call when `tick_first`).
std::vector<uint8_t> render(std::vector<uint8_t> module, int rate, int ticks, size_t samples,
                            const std::vector<int>& pieces, bool tick_first) {
    EXPECT_EQ(pt_offlinedriver(rate), 1);
    EXPECT_EQ(pt_loadmodchecked(module.data(), module.size()), 1) << load_error;
    EXPECT_EQ(pt_startoffline(ticks), 1);
    const int bytes_per_sample = rate == 44100 ? 2 : 1;
    std::vector<uint8_t> out(samples * bytes_per_sample);
    if (tick_first) pt_audiocallback(nullptr, out.data(), 0);
    size_t done = 0;
    for (size_t k = 0; done < samples; ++k) {
        const size_t n = std::min(samples - done, size_t(pieces[k % pieces.size()]));
        pt_audiocallback(nullptr, out.data() + done * bytes_per_sample, int(n * bytes_per_sample));
        done += n;
    }
    return out;
}

TEST(ModplayRender, TickSizedPiecesGiveTheDeviceBuffersSamples) {
    struct render_case {
        const char* file;
        int rate, ticks;
    };
    // Swapped and stopped one-shot samples, retriggers and delays, a song; both output paths.
    const render_case cases[] = {
        {"ompt_PTStoppedSwap.mod", 44100, 50}, {"ompt_PTRetrigger.mod", 44100, 50},
        {"ompt_PTSwapNoLoop.mod", 22050, 50},  {"bt_lotus10.mod", 44100, 54},
        {"xmp_ode2ptk.mod", 22050, 54},
    };
    int rendered = 0;
    for (const render_case& c : cases) {
        std::ifstream in(kept + c.file, std::ios::binary);
        if (!in) in = std::ifstream(shared + c.file, std::ios::binary);
        if (!in) {
            std::printf("skipped %s: neither in %s nor in %s\n", c.file, kept.c_str(), shared.c_str());
            continue;
        }
        ++rendered;
        const std::vector<uint8_t> module{std::istreambuf_iterator<char>(in), {}};
        const size_t samples = size_t(c.rate) * 8;  // eight seconds
        const int tick = c.rate / c.ticks;
        const std::vector<uint8_t> device = render(module, c.rate, c.ticks, samples, {AUDIO_BUFFER_SAMPLES}, false);
        const std::vector<uint8_t> pieces = render(module, c.rate, c.ticks, samples, {tick}, true);
        const std::vector<uint8_t> odd = render(module, c.rate, c.ticks, samples, {1, 777, 2048, 5}, false);
        EXPECT_TRUE(device == pieces) << c.file;
        EXPECT_TRUE(device == odd) << c.file;
        // Not silence: the comparison means something.
        EXPECT_NE(std::count(device.begin(), device.end(), device[0]), std::ptrdiff_t(device.size())) << c.file;
    }
    EXPECT_GE(rendered, 2) << "the modules kept in " << kept;
}

}  // namespace
