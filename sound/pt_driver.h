// The output driver: the table of operations through which the loader, the
// replayer and the tick source reach the voices and the device, and the
// driver choice made once at start.
#pragma once
#include <cstdint>
#include <cstdio>

struct pt_driver_ops {
    int (*definesample)(int number, const int8_t* data, unsigned length, unsigned loopstart,
                        unsigned loopend, int looping);
    void (*stop)();
    void (*setperiod)(int period);
    void (*setvoices)(int count);
    void (*close)();
    void (*setpos)(unsigned offset);
    void (*selectvoice)(int voice);
    void (*setpan)(int pan);
    void (*init)();
    void (*setsample)(int number);
    void (*start)();
    void (*setmaster)(int volume);
    void (*setvolume)(int volume);
};

// Empty (all null) until a driver is installed.
extern pt_driver_ops pt_driver;

// What the tick source does with the ticks and what the callback writes.
constexpr int OUTPUT_SILENT = 0;    // ticks from a timer, nothing mixed
constexpr int OUTPUT_U8_22050 = 1;  // platform audio, 22050 Hz unsigned 8-bit mono
constexpr int OUTPUT_S16_44100 = 2; // platform audio, 44100 Hz signed 16-bit mono
constexpr int OUTPUT_RATE_8_BIT = 22050;
// The signed 16-bit rate: the demo's sample rate and every tool's default.
constexpr int OUTPUT_RATE_16_BIT = 44100;

extern int output_mode;
extern const char* driver_name;
extern const char* driver_error;

// The master volume the driver choice sets.
constexpr int CHOSEN_MASTER_VOLUME = 64;
// Samples per platform audio buffer (and per offline callback); one tick
// must fit in one buffer.
constexpr int AUDIO_BUFFER_SAMPLES = 2048;

// What the platform-audio driver asks the audio device for.
struct pt_audiorequest {
    int frequency;
    uint16_t format;  // AUDIO_FORMAT_S16LSB or AUDIO_FORMAT_U8
    int channels;
    int samples;
};
constexpr uint16_t AUDIO_FORMAT_U8 = 0x0008;
constexpr uint16_t AUDIO_FORMAT_S16LSB = 0x8010;

// The platform's audio device as the platform-audio driver uses it: `open`
// returns non-zero when the device opened (paused) as requested.
struct pt_audiodevice {
    int (*open)(const pt_audiorequest& request);
    void (*close)();
};

// Writes one empty line to standard output, reads one word from standard input
// and installs the driver its first character names ("0" silent, "1" 22050 Hz,
// "2" 44100 Hz). 1 when a driver is installed.
int pt_choosedriver();
// The same choice on other streams and another audio device (pt_choosedriver
// passes standard input and output and SDL audio).
int pt_choosedriverfrom(std::FILE* in, std::FILE* out, const pt_audiodevice& device);

// Opens the platform audio at `rate` (paused) and installs its driver. 1 or 0.
int pt_sdldriver(int rate);
// pt_sdldriver on another device.
int pt_audiodriver(int rate, const pt_audiodevice& device);
// Installs the silent driver (and the silent output mode). Returns 1.
int pt_nosounddriver();
// Installs the platform-audio driver without a device, for hosts that call
// pt_audiocallback themselves: the same operations, output mode, voice reset
// and master volume as the driver choice, so they get the samples the device
// would get. Rates: 22050 or 44100; 0 for any other.
int pt_offlinedriver(int rate);

// Puts the mixer's nine voice operations into pt_driver.
void pt_voiceops();
// setmaster with f × 63 (f in 0.0 .. 1.0), truncated.
void pt_setvolumefraction(double f);
