// The driver table and the driver choice: which operations the loader, the
// replayer and the tick source reach, and with which device behind them.
#include <cstdio>

#include "sound/mixer.h"
#include "sound/pt_driver.h"

pt_driver_ops pt_driver;
int output_mode = OUTPUT_SILENT;
const char* driver_name = "";
const char* driver_error = "";

namespace {

constexpr const char* PLATFORM_AUDIO_NAME = "SDL audio";
constexpr const char* SILENT_NAME = "Super Vok NoSound Device 2.0c";
constexpr const char* AUDIO_ERROR = "SDL audio error";
constexpr const char* UNSUPPORTED_RATE_ERROR = "unsupported output rate";
constexpr int WORD_CHARS = 99;  // the scanf width below
constexpr double VOLUME_FRACTION_SCALE = 63.0;
constexpr int MONO = 1;

// The rate the platform audio was opened at: the voices are reset for it.
int opened_rate = OUTPUT_RATE_16_BIT;

void do_nothing() {}
void init_opened_voices() { pt_initvoices(opened_rate); }

// No device at all: for hosts that run the callback themselves.
int open_nothing(const pt_audiorequest&) { return 1; }
constexpr pt_audiodevice NO_DEVICE{open_nothing, do_nothing};

// The driver's device is ready: reset (platform audio only), master volume, start.
void start_driver() {
    pt_driver.init();
    pt_driver.setmaster(CHOSEN_MASTER_VOLUME);
    pt_driver.start();
}

// 16-bit from 44100 Hz up, else 8-bit.
pt_audiorequest request_for(int rate) {
    return {rate, rate >= OUTPUT_RATE_16_BIT ? AUDIO_FORMAT_S16LSB : AUDIO_FORMAT_U8, MONO, AUDIO_BUFFER_SAMPLES};
}

int output_mode_for(int rate) { return rate >= OUTPUT_RATE_16_BIT ? OUTPUT_S16_44100 : OUTPUT_U8_22050; }

}  // namespace

void pt_voiceops() {
    pt_driver.definesample = pt_definesample;
    pt_driver.selectvoice = pt_selectvoice;
    pt_driver.setsample = pt_setsample;
    pt_driver.setperiod = pt_setperiod;
    pt_driver.setpos = pt_setpos;
    pt_driver.setvolume = pt_setvolume;
    pt_driver.setpan = pt_setpan;
    pt_driver.setmaster = pt_setmaster;
    pt_driver.setvoices = pt_setvoices;
}

// The silent driver leaves the voices as they are and never mixes; the mode is
// set here too, so a host that falls back to it after the platform audio
// failed gets timer ticks rather than a device that never plays.
int pt_nosounddriver() {
    pt_driver.init = do_nothing;
    pt_driver.start = do_nothing;
    pt_driver.stop = do_nothing;
    pt_driver.close = do_nothing;
    pt_voiceops();
    driver_name = SILENT_NAME;
    output_mode = OUTPUT_SILENT;
    return 1;
}

int pt_audiodriver(int rate, const pt_audiodevice& device) {
    if (!device.open(request_for(rate))) {
        driver_error = AUDIO_ERROR;
        return 0;
    }
    opened_rate = rate;
    pt_driver.init = init_opened_voices;
    pt_driver.start = do_nothing;
    pt_driver.stop = do_nothing;
    pt_driver.close = device.close;
    pt_voiceops();
    driver_name = PLATFORM_AUDIO_NAME;
    output_mode = output_mode_for(rate);
    return 1;
}

int pt_offlinedriver(int rate) {
    if (rate != OUTPUT_RATE_8_BIT && rate != OUTPUT_RATE_16_BIT) {
        driver_error = UNSUPPORTED_RATE_ERROR;
        return 0;
    }
    pt_audiodriver(rate, NO_DEVICE);
    start_driver();
    return 1;
}

int pt_choosedriverfrom(std::FILE* in, std::FILE* out, const pt_audiodevice& device) {
    std::fputs("\n", out);
    std::fflush(out);
    char word[WORD_CHARS + 1];
    static_assert(WORD_CHARS == 99);
    if (std::fscanf(in, "%99s", word) != 1) return 0;
    switch (word[0]) {
        case '0':
            output_mode = OUTPUT_SILENT;
            pt_nosounddriver();
            break;
        case '1':
            output_mode = OUTPUT_U8_22050;
            if (!pt_audiodriver(OUTPUT_RATE_8_BIT, device)) return 0;
            break;
        case '2':
            output_mode = OUTPUT_S16_44100;
            if (!pt_audiodriver(OUTPUT_RATE_16_BIT, device)) return 0;
            break;
        default:
            return 0;
    }
    start_driver();
    return 1;
}

void pt_setvolumefraction(double f) { pt_driver.setmaster(int(f * VOLUME_FRACTION_SCALE)); }
