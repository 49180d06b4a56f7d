// Where the console's PCM mixer device does not exist (desktop), the volume
// pair is applied to the audio output in software instead, so the volume
// buttons are heard everywhere. The main thread sets it; the audio thread
// reads it once per buffer.
#pragma once
#include <cstdint>

// left, right in 0..99, as written to the mixer device. Starts at 99/99 (unity).
void set_software_volume(int left, int right);

// Gain for mono output, 0..256 (256 = unity at 99/99).
int software_volume_gain();

// Scales signed 16-bit or unsigned 8-bit mono samples in place by the gain.
void apply_software_volume_s16(int16_t* samples, int count);
void apply_software_volume_u8(uint8_t* samples, int count);
