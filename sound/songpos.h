// The song position: the one value the replayer publishes at the end of every
// tick and the rest of the program reads, from any thread, without a lock.
#pragma once
#include <cstdint>

// order position × 100 + row.
constexpr int SONGPOS_ORDER_SCALE = 100;
constexpr int songpos_of(int orderpos, int row) { return orderpos * SONGPOS_ORDER_SCALE + row; }
// A freshly loaded song stands at order position −1, row 63.
constexpr int SONGPOS_BEFORE_FIRST_TICK = songpos_of(-1, 63);

// order position × 100 + row, from one completed tick; callable from any thread.
int pt_songpos();

// Publishes the song position at the end of a tick (or after a load).
void pt_publishpos(int orderpos, int row);

// Output frames mixed since the music started, as the audio callback last
// published them (modulo 2^32: 27 hours at 44100 Hz); callable from any thread.
uint32_t pt_mixedframes();
void pt_publishmixed(int64_t frames);
