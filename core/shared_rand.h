// The one pseudo-random stream of the program (the C library's rand, never
// seeded). The replayer's random waveform, the crawler origins and the flicker
// to black all draw from it, in that order of first use.
#pragma once
#include <cstdint>

int shared_rand();

// Tests replace the stream with their own; nullptr restores rand().
void set_shared_rand_source(int (*source)());

// Puts the stream back where an unseeded program starts, so that an offline
// run draws the same numbers as a fresh process.
void reset_shared_rand();

// rand() as glibc makes it (additive feedback over 31 words, the first 310
// results dropped): the stream the desktop draws. Builds on another C library
// (WebAssembly's) draw from this one, so they show the same frames.
struct glibc_rand_state {
    int32_t words[31];
    int front;  // the word that gets the next sum
    int rear;   // the word added to it
};
void glibc_srand(glibc_rand_state& state, unsigned seed);
int glibc_rand(glibc_rand_state& state);
