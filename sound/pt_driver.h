// The output driver: the table of operations through which the loader, the
// replayer and the tick source reach the voices and the device, and the
// driver choice made once at start.
#pragma once
#include <cstdint>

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

// 0 silent (timer ticks), 1 platform audio 22050 Hz unsigned 8-bit, 2 platform audio 44100 Hz signed 16-bit.
extern int output_mode;
extern const char* driver_name;
extern const char* driver_error;

// Writes one empty line to standard output, reads one word from standard input
// and installs the driver its first character names. 1 when a driver is installed.
int pt_choosedriver();
int pt_sdldriver(int rate);
int pt_nosounddriver();
