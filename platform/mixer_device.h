// The console's OSS mixer device: the PCM volume, left channel in the low
// byte and right channel in the next.
#pragma once

// False when the device cannot be opened or read.
bool mixer_read_pcm(int* value);
// False when the device cannot be opened or written.
bool mixer_write_pcm(int value);
