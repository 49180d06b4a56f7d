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
#include "sound/ticks.h"

namespace {

constexpr int TICKS = 2000;
// Short ticks keep a run quick; the voices still cross sample ends and loops.
constexpr int SAMPLES_PER_TICK = 5;
constexpr int TICK_RATE = OUTPUT_RATE_HIGH / SAMPLES_PER_TICK;
constexpr int SAMPLES = TICKS * SAMPLES_PER_TICK;
// Callback calls of the platform's buffer size, the last one shorter.
constexpr int CALL_SAMPLES = AUDIO_BUFFER_SAMPLES;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh start for every module: voices and sample records reset.
    if (!pt_offlinedriver(OUTPUT_RATE_HIGH)) std::abort();
    // The loader converts the patterns where they lie, so it gets a writable
    // copy, exactly the input's size so that a read past the end is caught.
    const std::unique_ptr<uint8_t[]> module(new uint8_t[size]);
    if (size) std::memcpy(module.get(), data, size);
    if (!pt_loadmodchecked(module.get(), size)) {
        if (!load_error || !*load_error) std::abort();  // a refusal always says why
        return 0;
    }
    if (!pt_startoffline(TICK_RATE)) std::abort();
    static int16_t out[CALL_SAMPLES];
    for (int done = 0; done < SAMPLES; done += CALL_SAMPLES) {
        const int n = SAMPLES - done < CALL_SAMPLES ? SAMPLES - done : CALL_SAMPLES;
        pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(out), n * int(sizeof out[0]));
    }
    return 0;
}
