// The tick sources and the song position they publish.
#pragma once

// Starts the music at `rate` ticks per second.
void pt_starttimer(int rate);

// Stops the ticks and closes the output.
void pt_stop();

// order position × 100 + row, from one completed tick; callable from any thread.
int pt_songpos();

// Publishes the song position at the end of a tick (or after a load).
void pt_publishpos(int orderpos, int row);
