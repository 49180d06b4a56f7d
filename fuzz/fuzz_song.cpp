#include "fuzz/fuzz_song.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

namespace {

constexpr int SAMPLES_PER_TICK = 5;
constexpr int TICK_RATE = OUTPUT_RATE_16_BIT / SAMPLES_PER_TICK;
// Callback calls of the platform's buffer size, the last one shorter.
constexpr int CALL_SAMPLES = AUDIO_BUFFER_SAMPLES;

// Its patterns and samples lie inside the bytes and every loop inside its sample.
void check_song(const pt_song& song, size_t size) {
    if (song.channels < 1 || song.channels > MAX_CHANNELS) std::abort();
    uint64_t end = MODULE_HEADER_BYTES + uint64_t(song.maxpattern + 1) * song.channels * ROWS_PER_PATTERN * CELL_BYTES;
    for (int s = 1; s <= LAST_SAMPLE; ++s) {
        const pt_sampleinfo& info = song.samples[s];
        if (uint64_t(info.loopstart) + info.looplength > info.length && info.looplength != 0) std::abort();
        end += info.length;
    }
    if (end > size) std::abort();
}

}  // namespace

std::unique_ptr<uint8_t[]> fuzz_load_module(const uint8_t* data, size_t size, int rate) {
    if (!pt_offlinedriver(rate)) std::abort();
    std::unique_ptr<uint8_t[]> module(new uint8_t[size]);
    if (size) std::memcpy(module.get(), data, size);
    if (!pt_loadmodchecked(module.get(), size)) {
        if (!load_error || !*load_error) std::abort();  // a refusal always says why
        return nullptr;
    }
    check_song(loaded_song, size);
    return module;
}

void fuzz_play_ticks(int ticks) {
    if (!pt_startoffline(TICK_RATE)) std::abort();
    static int16_t out[CALL_SAMPLES];
    const int samples = ticks * SAMPLES_PER_TICK;
    for (int done = 0; done < samples; done += CALL_SAMPLES) {
        const int n = std::min(samples - done, CALL_SAMPLES);
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(out), n * int(sizeof out[0]));
    }
}
