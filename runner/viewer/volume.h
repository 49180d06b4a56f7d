// The PCM volume pair: read from the mixer device at start, stepped by the
// viewer's actions, written to the device (or to the software volume).
#pragma once

constexpr int VOLUME_STEP = 10;
constexpr int VOLUME_MAX = 99;
// The volume pair when the mixer device cannot be read (desktop): full, so the
// software volume starts at unity.
constexpr int VOLUME_UNREAD = 99;

// Reads a PCM value (left + right × 256) from a mixer device; false when
// there is no device to read.
using pcm_reader = bool (*)(int* value);
// Start-up: the device's PCM volume into the runner state, or full volume
// when there is no device (or no reader).
void read_volume(pcm_reader read_pcm);
// Moves both channels by `step`: up to at most VOLUME_MAX, down to at
// least 0. write_volume() sends the result.
void step_volume(int step);
// Sends the volume pair to the mixer device, or to the software volume where
// there is no device.
void write_volume();

// Writes a PCM value (left + right × 256) to a mixer device; false when there
// is no device to take it.
using pcm_writer = bool (*)(int value);
// The device write_volume uses: none (the software volume) until the program
// installs the console's mixer device (a test installs one of its own: a
// test must never change the machine's volume).
void set_volume_device(pcm_writer write_pcm);
