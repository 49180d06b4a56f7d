// Amiga periods for every finetune and note: the one pitch table shared by the
// loader (note lookup) and the replayer (slides, arpeggio, portamento).
#pragma once
#include <cstdint>

constexpr int FINETUNES = 16;       // row: 0..7 = finetune 0..+7, 8..15 = -8..-1
constexpr int NOTE_COUNT = 84;      // seven octaves of semitones, columns 0..83
constexpr int NOTE_NONE = 84;       // the cell has no note; column 84 repeats 83
constexpr int PERIOD_COLUMNS = NOTE_COUNT + 1;

// Columns 24..59: the three octaves a tracker of the family offers (C-1..B-3).
constexpr int TRACKER_FIRST_NOTE = 24;
constexpr int TRACKER_NOTES = 36;

// Limits of every slide: the largest and the smallest entry of the table.
constexpr int PERIOD_MAX = 3628;
constexpr int PERIOD_MIN = 27;

// period_table[finetune row][note column]
extern const uint16_t (&period_table)[FINETUNES][PERIOD_COLUMNS];
