// The layout of the four-channel module the music generator writes: sizes,
// period table and the record types the score and the instruments fill in.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "assets/gen/common/gen_common.h"

constexpr int CHANNELS = 4;
constexpr int ROWS = 64;
constexpr int SAMPLE_SLOTS = 31;
constexpr int ORDER_SLOTS = 128;
constexpr int SONG_LENGTH = 32;
constexpr int RESTART_BYTE = 127;  // above 126: players restart at order 0
constexpr int PATTERN_COUNT = 25;
constexpr int HEADER_BYTES = 1084;
constexpr int CELL_BYTES = 4;
constexpr int PATTERN_BYTES = ROWS * CHANNELS * CELL_BYTES;  // 1024
constexpr int SAMPLE_BYTES_TOTAL = 677940;
constexpr int MODULE_TOTAL_BYTES = HEADER_BYTES + PATTERN_COUNT * PATTERN_BYTES + SAMPLE_BYTES_TOTAL;
static_assert(MODULE_TOTAL_BYTES == MODULE_BYTES);

// Header offsets.
constexpr int SAMPLE_HEADER_AT = 20;
constexpr int SAMPLE_HEADER_BYTES = 30;
constexpr int SONG_LENGTH_AT = 950;
constexpr int ORDER_TABLE_AT = 952;
constexpr int SIGNATURE_AT = 1080;

// Speed of the song: 6 ticks a row (at MODULE_TICK_RATE ticks a second).
constexpr int SONG_SPEED = 6;
constexpr double ROW_SECONDS = SONG_SPEED / double(MODULE_TICK_RATE);
// Tempo byte for players that take Fxx above 31 as beats per minute: 136 BPM
// is 54.4 ticks a second, the nearest such players come to our tick rate.
constexpr int TEMPO_FOR_OTHER_PLAYERS = 0x88;

// Notes are period-table columns; the module may use columns 24..59 (the 36
// periods of three octaves, C-1 to B-3).
constexpr int FIRST_COLUMN = 24;
constexpr int LAST_COLUMN = 59;
constexpr std::array<int, 36> PERIODS = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,   // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,   // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};  // C-3 .. B-3
// A voice playing period p reads PERIOD_CLOCK / p sample bytes a second.
constexpr double PERIOD_CLOCK = 3546836.0;
inline int period_of_column(int column) { return PERIODS[size_t(column - FIRST_COLUMN)]; }
inline double rate_of_column(int column) { return PERIOD_CLOCK / period_of_column(column); }

// Effect commands the song uses.
enum Command : uint8_t {
    CMD_NONE = 0x0,
    CMD_SLIDE_DOWN = 0x2,
    CMD_PORTAMENTO = 0x3,
    CMD_VIBRATO = 0x4,
    CMD_OFFSET = 0x9,
    CMD_VOLUME_SLIDE = 0xA,
    CMD_VOLUME = 0xC,
    CMD_EXTENDED = 0xE,
    CMD_SPEED = 0xF,
};
constexpr int EXT_RETRIGGER = 0x90;  // E9y: restart the note every y ticks
constexpr int EXT_NOTE_DELAY = 0xD0; // EDy: start the note on tick y
constexpr int MAX_VOLUME = 64;

constexpr int NO_NOTE = -1;
struct Cell {
    int sample = 0;       // 0: none
    int column = NO_NOTE; // period-table column or NO_NOTE
    int command = CMD_NONE;
    int param = 0;
};
struct Pattern {
    std::array<std::array<Cell, CHANNELS>, ROWS> rows{};
};

// One sample slot: signed 8-bit data, its default volume and its loop (a loop
// length of 0 means it plays once).
struct Sample {
    std::string name;
    std::vector<int8_t> data;
    int volume = MAX_VOLUME;
    int loop_start = 0;   // bytes, even
    int loop_length = 0;  // bytes, even; 0 = no loop
};

// Lays out the whole module: header, PATTERN_COUNT patterns and the sample data.
bytes write_module(const std::string& title, const std::array<Sample, SAMPLE_SLOTS + 1>& samples,
                   const std::vector<int>& orders, const std::vector<Pattern>& patterns);
