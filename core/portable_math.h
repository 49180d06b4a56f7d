// sin and cos for the frame code, the same to the last bit on every C library.
// The desktop's glibc rounds these correctly for the demo's arguments; musl
// (the WebAssembly build's C library) is sometimes one unit off, which moves
// a truncated pixel or path point. Where the C library is not glibc, these
// compute the correctly rounded value themselves.
#pragma once

double portable_sin(double x);
double portable_cos(double x);

// The correctly rounded values, computed in double-double arithmetic from +,
// -, * and / alone (valid for |x| < 2^20 · π/2, far beyond any frame's use).
double rounded_sin(double x);
double rounded_cos(double x);
