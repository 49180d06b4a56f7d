// Fuzz target: a module from outside bytes through the length-checked loader,
// then 2000 ticks of the replayer with the mixer producing the sound between
// them, all through the audio callback as a host without a device drives it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/ticks.h"

namespace {

constexpr int TICKS = 2000;
// Short ticks keep a run quick; the voices still cross sample ends and loops.
constexpr int SAMPLES_PER_TICK = 5;
constexpr int TICK_RATE = OUTPUT_RATE_16_BIT / SAMPLES_PER_TICK;
constexpr int SAMPLES = TICKS * SAMPLES_PER_TICK;
// Callback calls of the platform's buffer size, the last one shorter.
constexpr int CALL_SAMPLES = AUDIO_BUFFER_SAMPLES;

// What the loader promises of a song it accepted from `size` bytes: its
// patterns and samples lie inside them and every loop inside its sample.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh start for every module: voices and sample records reset.
    if (!pt_offlinedriver(OUTPUT_RATE_16_BIT)) std::abort();
    // The loader converts the patterns where they lie, so it gets a writable
    // copy, exactly the input's size so that a read past the end is caught.
    const std::unique_ptr<uint8_t[]> module(new uint8_t[size]);
    if (size) std::memcpy(module.get(), data, size);
    if (!pt_loadmodchecked(module.get(), size)) {
        if (!load_error || !*load_error) std::abort();  // a refusal always says why
        return 0;
    }
    check_song(loaded_song, size);
    if (!pt_startoffline(TICK_RATE)) std::abort();
    static int16_t out[CALL_SAMPLES];
    for (int done = 0; done < SAMPLES; done += CALL_SAMPLES) {
        const int n = SAMPLES - done < CALL_SAMPLES ? SAMPLES - done : CALL_SAMPLES;
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(out), n * int(sizeof out[0]));
    }
    return 0;
}
