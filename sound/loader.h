// The module loader: reads a module where it lies in memory, fills the song
// tables the replayer plays from, converts every pattern cell in place and
// hands each sample to the output driver. Nothing is copied or allocated, so
// the module buffer must stay in place for as long as the song plays. A load
// replaces everything of the module before it (sample records and voices);
// a buffer loaded once is marked as converted and refused the second time.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SAMPLE_SLOTS = 32;          // numbers 1..31 are used; 0 means "no sample"
constexpr int LAST_SAMPLE = SAMPLE_SLOTS - 1;
constexpr int PATTERN_SLOTS = 128;
constexpr int LAST_PATTERN = PATTERN_SLOTS - 1;
constexpr int ORDER_SLOTS = 128;
constexpr int ROWS_PER_PATTERN = 64;
constexpr int LAST_ROW = ROWS_PER_PATTERN - 1;
constexpr int CELL_BYTES = 4;
constexpr int MODULE_HEADER_BYTES = 1084;  // title, 31 sample headers, song length, restart, orders, signature
constexpr int MAX_VOLUME = 64;

struct pt_sampleinfo {
    uint32_t length;      // bytes
    uint32_t loopstart;   // bytes
    uint32_t looplength;  // bytes; 2 or less means the sample does not loop
    uint8_t finetune;     // 0..15, the period_table row
    int32_t volume;       // 0..64
};

struct pt_song {
    pt_sampleinfo samples[SAMPLE_SLOTS];
    uint8_t songlength;   // order positions played, at most ORDER_SLOTS
    int32_t restart;      // order position after the last one
    uint8_t orders[ORDER_SLOTS];
    char signature[4];
    int32_t channels;     // 0 when nothing is loaded
    uint8_t maxpattern;   // largest order-table value
    uint8_t* patterns[PATTERN_SLOTS];  // converted patterns inside the module buffer
    // Filled by pt_loadmodchecked when the sample data is cut short.
    int32_t shortened_samples;
    uint32_t missing_bytes;
};

// A converted pattern cell (the layout pt_convertpattern leaves behind).
enum cell_byte { CELL_SAMPLE = 0, CELL_NOTE = 1, CELL_COMMAND = 2, CELL_PARAM = 3 };

extern pt_song loaded_song;

// Empty until a load fails, then the reason.
extern const char* load_error;

// The host's entry for the built-in module: trusts the buffer to hold the
// whole module. Resets the song position, parses (pt_takemod) and on success
// resets the replayer. 1 on success, 0 on failure (reason in load_error).
int pt_loadmod(uint8_t* module);

// The entry for modules from outside: never reads past `size` bytes. Refuses
// (load_error set, buffer and driver untouched, nothing loaded) a buffer too
// short for its header or its patterns, an unknown signature, a pattern number
// above 127, a song length above 128 and a buffer an earlier load already
// converted (both entries refuse that one). Sample data cut short is accepted:
// the samples lose the missing bytes (loops clipped to match) and
// loaded_song.shortened_samples / missing_bytes say so. Every loop is clipped
// to its sample.
int pt_loadmodchecked(uint8_t* module, size_t size);

// Parses the module and installs its samples through the driver; 1 or 0.
int pt_takemod(uint8_t* module);

// Converts the channels x 64 cells of one pattern in place.
void pt_convertpattern(uint8_t* pattern);

// Title (20 bytes) and sample names (22 bytes) for a host to show; `out`
// receives the printable text, NUL-terminated.
constexpr int TITLE_BYTES = 20;
constexpr int SAMPLE_NAME_BYTES = 22;
void pt_readtitle(const uint8_t* module, char (&out)[TITLE_BYTES + 1]);
void pt_readsamplename(const uint8_t* module, int sample, char (&out)[SAMPLE_NAME_BYTES + 1]);
