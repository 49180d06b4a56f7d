// What the module targets share: loading outside bytes as the tools do (an
// exact-size copy, so a read past the input is a read past the block), the
// promises the loader makes of a song it accepted, and a short play of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// Installs the offline driver at `rate` (a fresh start: voices and sample
// records reset) and loads the bytes. The loaded copy must outlive the song:
// the loader converts it in place and the samples play from it. Null when the
// loader refuses the bytes (it must say why, or the target stops).
std::unique_ptr<uint8_t[]> fuzz_load_module(const uint8_t* data, size_t size, int rate);

// Plays the loaded song for `ticks` short ticks through the audio callback, as
// a host without a device drives it: the replayer's effects run and the mixer
// crosses sample ends and loops, quickly.
void fuzz_play_ticks(int ticks);
