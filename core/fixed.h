// The fixed-point formats of the whole system, named once.
#pragma once
#include <cstdint>

// 16.16: object and mesh coordinates.
constexpr int FX16_SHIFT = 16;
constexpr int32_t FX16_ONE = 1 << FX16_SHIFT;
constexpr int32_t FX16_MASK = FX16_ONE - 1;

// 4096 = 1.0: matrix entries.
constexpr int FX12_SHIFT = 12;
constexpr int32_t FX12_ONE = 1 << FX12_SHIFT;

// Quarter pixels: the rasteriser's coordinate unit.
constexpr int QPX_SHIFT = 2;
constexpr int32_t QPX_ONE = 1 << QPX_SHIFT;
// Quarter pixel -> pixel, rounding to nearest (halves up).
constexpr int32_t qpx_to_px(int32_t v) { return (v + 2) >> QPX_SHIFT; }

// 32.32: sample positions (whole bytes and a 32-bit fraction).
constexpr int POS_FRAC_BITS = 32;
