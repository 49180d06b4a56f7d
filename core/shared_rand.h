// The one pseudo-random stream of the program (the C library's rand, never
// seeded). The replayer's random waveform, the crawler origins and the flicker
// to black all draw from it, in that order of first use.
#pragma once

int shared_rand();

// Tests replace the stream with their own; nullptr restores rand().
void set_shared_rand_source(int (*source)());

// Puts the stream back where an unseeded program starts, so that an offline
// run draws the same numbers as a fresh process.
void reset_shared_rand();
