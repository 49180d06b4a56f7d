// The start-up wait for the music: the frame clock starts only once the song
// has really reached its first rows.
#pragma once
#include <cstdint>

// The song's first rows: the wait ends once the position lies in 0..100.
constexpr unsigned FIRST_ROWS_END = 100;

// Reads `songpos` until it lies in 0..FIRST_ROWS_END, sleeping `sleep_ms(1)`
// after every read that does not, so the audio thread it waits for keeps the
// processor (the handheld has a single core). False once more than `limit_ms`
// have passed on `now`.
bool wait_for_song(uint32_t limit_ms, int (*songpos)(), uint32_t (*now)(), void (*sleep_ms)(uint32_t));
