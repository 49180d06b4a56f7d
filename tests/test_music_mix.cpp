// The built-in module through our own loader, replayer and mixer, offline at
// 44100 Hz and master volume 64, as the demo plays it: it never clips, and its
// loudness follows the picture's arc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/catalogue.h"
#include "core/software_volume.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"
#include "test_loader_module.h"

namespace {

constexpr int ORDERS = 32;

TEST(BuiltinModuleMix, NeverClipsAndFollowsTheArc) {
    static std::vector<uint8_t> module;  // the song stays loaded after the test
    module.assign(asset_module, asset_module_end);
    set_software_volume(99, 99);  // unity
    pt_ticks.tick = pt_tick;
    ASSERT_EQ(pt_offlinedriver(OUTPUT_RATE_16_BIT), 1);
    ASSERT_EQ(pt_mixer.master_volume, CHOSEN_MASTER_VOLUME);
    ASSERT_EQ(pt_loadmod(module.data()), 1);
    ASSERT_EQ(pt_startoffline(MODULE_TICK_RATE), 1);

    std::vector<double> energy(ORDERS, 0.0);
    std::vector<long> count(ORDERS, 0);
    int16_t block[AUDIO_BUFFER_SAMPLES];
    int peak = 0, last = 0;
    long at_limit = 0;
    for (;;) {
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(block), sizeof block);
        const int position = pt_songpos();
        if (position < last) break;  // the song wrapped to its start
        last = position;
        const int order = position / SONGPOS_ORDER_SCALE;
        ASSERT_LT(order, ORDERS);
        for (int16_t s : block) {
            peak = std::max(peak, std::abs(int(s)));
            at_limit += s >= 32767 || s <= -32767;
            energy[size_t(order)] += double(s) * s;
            ++count[size_t(order)];
        }
    }
    pt_initvoices(OUTPUT_RATE_16_BIT);  // the voices pointed into the copy
    EXPECT_EQ(last / SONGPOS_ORDER_SCALE, ORDERS - 1);
    EXPECT_EQ(at_limit, 0) << "samples at full scale";
    EXPECT_GT(peak, 16384) << "the mix uses its range";

    std::vector<double> db(ORDERS);
    for (int o = 0; o < ORDERS; ++o) db[size_t(o)] = 10 * std::log10(energy[size_t(o)] / double(count[size_t(o)]) + 1);
    const auto loudest_of = [&](int from, int to) {
        return *std::max_element(db.begin() + from, db.begin() + to + 1);
    };
    // A quiet opening that builds, the halftone climax on top, a sparse
    // interlude, a fading outro.
    EXPECT_LT(db[0] + 6, db[2]);
    EXPECT_GT(db[20], loudest_of(0, 19));
    EXPECT_GT(db[21], loudest_of(22, 29));
    EXPECT_LT(db[11] + 2, std::min(db[10], db[13]));
    EXPECT_LT(db[29], db[28]);
}

// A 200-byte one-shot sample, then rows of pitch effects or sample offsets
// with no new note: once the sample has ended, the channel stays silent (the
// sample's first bytes are 0) instead of starting the sample again.
TEST(OneShotSamples, StaySilentAfterTheirEndThroughPitchEffects) {
    struct Case {
        const char* what;
        int command, param;
    };
    const Case cases[] = {
        {"arpeggio 037", 0x0, 0x37}, {"slide up 102", 0x1, 0x02}, {"slide down 202", 0x2, 0x02},
        {"tone portamento 301", 0x3, 0x01}, {"vibrato 448", 0x4, 0x48}, {"sample offset 900", 0x9, 0x00},
    };
    pt_ticks.tick = pt_tick;
    set_software_volume(99, 99);
    for (const Case& c : cases) {
        module_builder b;
        b.sample(1, 100);  // 200 bytes 0, 1, 2, ...: about 1.2 ticks at period 428
        b.cell(0, 0, 0, 428, 1, 0, 0);
        for (int row = 1; row < 8; ++row) b.cell(0, row, 0, 0, 0, c.command, c.param);
        static std::vector<uint8_t> module;  // the song stays loaded after the test
        module = b.bytes();
        ASSERT_EQ(pt_offlinedriver(OUTPUT_RATE_16_BIT), 1);
        ASSERT_EQ(pt_loadmodchecked(module.data(), module.size()), 1) << load_error;
        ASSERT_EQ(pt_startoffline(50), 1);
        std::vector<int16_t> tick(882);
        long loud_ticks = 0;
        for (int t = 0; t < 8 * 6; ++t) {
            pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(tick.data()), int(tick.size() * 2));
            const bool silent = std::all_of(tick.begin(), tick.end(), [](int16_t s) { return s == 0; });
            if (t == 0) {
                EXPECT_FALSE(silent) << c.what;
            } else if (t >= 2) {
                loud_ticks += !silent;
            }
        }
        EXPECT_EQ(loud_ticks, 0) << c.what << ": ticks after the sample's end that were not silent";
        pt_initvoices(OUTPUT_RATE_16_BIT);
    }
}

}  // namespace
