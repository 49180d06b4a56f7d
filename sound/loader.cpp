// Everything that knows the module file layout is in this file.
#include "sound/loader.h"

#include <cstdio>
#include <cstring>

#include "sound/period_table.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"
#include "sound/songpos.h"

pt_song loaded_song;
const char* load_error = "";

namespace {

constexpr int SAMPLE_HEADER_BYTES = 30;
constexpr int SAMPLE_HEADERS_AT = TITLE_BYTES;
constexpr int SONG_LENGTH_AT = SAMPLE_HEADERS_AT + LAST_SAMPLE * SAMPLE_HEADER_BYTES;  // 950
constexpr int RESTART_AT = SONG_LENGTH_AT + 1;
constexpr int ORDERS_AT = RESTART_AT + 1;
constexpr int SIGNATURE_AT = ORDERS_AT + ORDER_SLOTS;  // 1080
static_assert(SIGNATURE_AT + 4 == MODULE_HEADER_BYTES);

// Offsets inside a sample header.
constexpr int LENGTH_AT = SAMPLE_NAME_BYTES;
constexpr int FINETUNE_AT = LENGTH_AT + 2;
constexpr int VOLUME_AT = FINETUNE_AT + 1;
constexpr int LOOPSTART_AT = VOLUME_AT + 1;
constexpr int LOOPLENGTH_AT = LOOPSTART_AT + 2;

constexpr int MAX_RESTART = 126;        // larger restart bytes mean "from the top"
constexpr uint8_t FINETUNE_MASK = 0x0F;
constexpr uint8_t HIGH_NIBBLE = 0xF0;
constexpr uint8_t LOW_NIBBLE = 0x0F;
constexpr int NIBBLE_BITS = 4;
constexpr uint32_t NO_LOOP_BYTES = 2;   // a one-word loop is the tracker's "no loop"
constexpr int WORD_BYTES = 2;

struct signature_entry {
    char id[5];
    int channels;
};

// Searched from the top; "STOP" ends the search and stands for no match.
constexpr signature_entry signature_table[] = {
    {"2CHN", 2},  {"4CHN", 4},  {"M.K.", 4},  {"M!K!", 4},  {"FLT4", 4},  {"FLT8", 8},
    {"OCTA", 8},  {"CD61", 6},  {"CD81", 8},  {"6CHN", 6},  {"8CHN", 8},  {"10CH", 10},
    {"12CH", 12}, {"14CH", 14}, {"16CH", 16}, {"18CH", 18}, {"20CH", 20}, {"22CH", 22},
    {"24CH", 24}, {"26CH", 26}, {"28CH", 28}, {"30CH", 30}, {"32CH", 32}, {"STOP", 0},
};

// Every voice a module of the most channels uses.
constexpr int MAX_CHANNELS = 32;
// What the signature becomes once the patterns are converted in place: a
// second load of the same buffer would convert the cells again and play noise.
constexpr char CONVERTED_MARK[4] = {'*', 'c', 'v', '*'};

constexpr char UNKNOWN_TYPE[] = "pt_takemod error: unknown module type!";
constexpr char ALREADY_LOADED[] =
    "pt_takemod error: module already loaded once: its patterns were converted in place; load a fresh copy";
char error_text[160];

const char* set_error(const char* text) {
    load_error = text;
    return text;
}

template <typename... Args>
const char* format_error(const char* format, Args... args) {
    std::snprintf(error_text, sizeof error_text, format, args...);
    return set_error(error_text);
}

uint32_t read_be16(const uint8_t* at) { return uint32_t(at[0]) << 8 | at[1]; }

int channels_for(const char (&signature)[4]) {
    const signature_entry* entry = signature_table;
    while (std::memcmp(entry->id, "STOP", 4) != 0 && std::memcmp(entry->id, signature, 4) != 0) ++entry;
    return entry->channels;
}

// Reads the 1084 header bytes into `song` (maxpattern and patterns excluded).
void read_header(const uint8_t* module, pt_song& song) {
    for (int s = 1; s <= LAST_SAMPLE; ++s) {
        const uint8_t* h = module + SAMPLE_HEADERS_AT + (s - 1) * SAMPLE_HEADER_BYTES;
        pt_sampleinfo& info = song.samples[s];
        info.length = read_be16(h + LENGTH_AT) * WORD_BYTES;
        info.finetune = h[FINETUNE_AT] & FINETUNE_MASK;
        info.volume = h[VOLUME_AT] > MAX_VOLUME ? MAX_VOLUME : h[VOLUME_AT];
        info.loopstart = read_be16(h + LOOPSTART_AT) * WORD_BYTES;
        info.looplength = read_be16(h + LOOPLENGTH_AT) * WORD_BYTES;
    }
    song.songlength = module[SONG_LENGTH_AT];
    song.restart = module[RESTART_AT] > MAX_RESTART ? 0 : module[RESTART_AT];
    std::memcpy(song.orders, module + ORDERS_AT, ORDER_SLOTS);
    std::memcpy(song.signature, module + SIGNATURE_AT, 4);
    song.channels = channels_for(song.signature);
    song.maxpattern = 0;
    for (uint8_t order : song.orders)
        if (order > song.maxpattern) song.maxpattern = order;
    song.shortened_samples = 0;
    song.missing_bytes = 0;
}

// The checks that need no buffer size; nullptr when the song fits the tables.
const char* check_ranges(const pt_song& song) {
    if (std::memcmp(song.signature, CONVERTED_MARK, 4) == 0) return set_error(ALREADY_LOADED);
    if (song.channels == 0) return set_error(UNKNOWN_TYPE);
    if (song.songlength > ORDER_SLOTS)
        return format_error("pt_takemod error: song length %d above %d", song.songlength, ORDER_SLOTS);
    if (song.maxpattern > LAST_PATTERN)
        return format_error("pt_takemod error: pattern number %d above %d", song.maxpattern, LAST_PATTERN);
    return nullptr;
}

size_t pattern_bytes(const pt_song& song) { return size_t(song.channels) * ROWS_PER_PATTERN * CELL_BYTES; }

// Converts the patterns and hands the samples to the driver; the header is
// already in `loaded_song` and has passed check_ranges. Nothing of an earlier
// module survives: its buffer may be gone, so every voice is stopped (sample
// 0 is never defined: a voice on it is not mixed) and every sample number
// this module leaves empty is defined empty.
void install(uint8_t* module) {
    pt_song& song = loaded_song;
    for (int v = 0; v < MAX_CHANNELS; ++v) {
        pt_driver.selectvoice(v);
        pt_driver.setsample(0);
    }
    pt_driver.selectvoice(0);
    size_t offset = MODULE_HEADER_BYTES;
    for (int k = 0; k <= song.maxpattern; ++k) {
        song.patterns[k] = module + offset;
        pt_convertpattern(song.patterns[k]);
        offset += pattern_bytes(song);
    }
    for (int k = song.maxpattern + 1; k < PATTERN_SLOTS; ++k) song.patterns[k] = nullptr;
    std::memcpy(module + SIGNATURE_AT, CONVERTED_MARK, 4);
    for (int s = 1; s <= LAST_SAMPLE; ++s) {
        const pt_sampleinfo& info = song.samples[s];
        if (info.length == 0) {
            pt_driver.definesample(s, nullptr, 0, 0, 0, 0);
            continue;
        }
        pt_driver.definesample(s, reinterpret_cast<const int8_t*>(module + offset), info.length,
                               info.loopstart, info.loopstart + info.looplength,
                               info.looplength > NO_LOOP_BYTES ? 1 : 0);
        offset += info.length;
    }
    pt_driver.setvoices(song.channels);
}

// Shortens the samples to the `present` bytes of sample data and keeps every
// loop inside its sample, so no voice is ever pointed past the buffer.
void fit_samples(pt_song& song, size_t present) {
    for (int s = 1; s <= LAST_SAMPLE; ++s) {
        pt_sampleinfo& info = song.samples[s];
        if (info.length > present) {
            ++song.shortened_samples;
            song.missing_bytes += uint32_t(info.length - present);
            info.length = uint32_t(present);
        }
        present -= info.length;
        if (info.loopstart >= info.length) {
            info.loopstart = 0;
            info.looplength = 0;
        } else if (info.loopstart + info.looplength > info.length) {
            info.looplength = info.length - info.loopstart;
        }
    }
}

int finish_load(bool taken) {
    if (!taken) {
        loaded_song.channels = 0;
        pt_publishpos(0, 0);
        return 0;
    }
    pt_initsong();
    pt_publishpos(song_state.orderpos, song_state.row);
    return 1;
}

}  // namespace

void pt_convertpattern(uint8_t* pattern) {
    const int cells = loaded_song.channels * ROWS_PER_PATTERN;
    for (uint8_t* cell = pattern; cell < pattern + cells * CELL_BYTES; cell += CELL_BYTES) {
        const int b0 = cell[0], b1 = cell[1], b2 = cell[2];
        int sample = (b0 & HIGH_NIBBLE) | (b2 >> NIBBLE_BITS);
        // Sample numbers above 31 name no slot: the cell plays as if it named none.
        if (sample > LAST_SAMPLE) sample = 0;
        const int period = (b0 & LOW_NIBBLE) << 8 | b1;  // 12 bits: b0's low nibble on top
        int note = 0;
        while (note < NOTE_COUNT && period_table[0][note] > period) ++note;
        cell[CELL_SAMPLE] = uint8_t(sample);
        cell[CELL_NOTE] = uint8_t(note);
        cell[CELL_COMMAND] = uint8_t(b2 & LOW_NIBBLE);
    }
}

int pt_takemod(uint8_t* module) {
    read_header(module, loaded_song);
    if (check_ranges(loaded_song)) {
        loaded_song.channels = 0;
        return 0;
    }
    install(module);
    return 1;
}

int pt_loadmod(uint8_t* module) {
    song_state.orderpos = 0;
    song_state.row = 0;
    return finish_load(pt_takemod(module) != 0);
}

int pt_loadmodchecked(uint8_t* module, size_t size) {
    song_state.orderpos = 0;
    song_state.row = 0;
    if (size < size_t(MODULE_HEADER_BYTES)) {
        format_error("pt_takemod error: %zu bytes, too short for a module header (%d)", size,
                     MODULE_HEADER_BYTES);
        return finish_load(false);
    }
    pt_song candidate{};
    read_header(module, candidate);
    if (check_ranges(candidate)) return finish_load(false);
    const size_t patterns_end = MODULE_HEADER_BYTES + (candidate.maxpattern + 1) * pattern_bytes(candidate);
    if (size < patterns_end) {
        format_error("pt_takemod error: truncated: %d patterns need %zu bytes, file has %zu",
                     candidate.maxpattern + 1, patterns_end, size);
        return finish_load(false);
    }
    fit_samples(candidate, size - patterns_end);
    loaded_song = candidate;
    install(module);
    return finish_load(true);
}

void pt_readtitle(const uint8_t* module, char (&out)[TITLE_BYTES + 1]) {
    for (int k = 0; k < TITLE_BYTES; ++k) {
        const uint8_t c = module[k];
        out[k] = c == 0 ? 0 : (c < ' ' || c > '~') ? '.' : char(c);
    }
    out[TITLE_BYTES] = 0;
}

void pt_readsamplename(const uint8_t* module, int sample, char (&out)[SAMPLE_NAME_BYTES + 1]) {
    const uint8_t* name = module + SAMPLE_HEADERS_AT + (sample - 1) * SAMPLE_HEADER_BYTES;
    for (int k = 0; k < SAMPLE_NAME_BYTES; ++k) {
        const uint8_t c = name[k];
        out[k] = c == 0 ? 0 : (c < ' ' || c > '~') ? '.' : char(c);
    }
    out[SAMPLE_NAME_BYTES] = 0;
}
