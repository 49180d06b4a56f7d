/*
 * Reverses bytes in place with shifts and masks: 0x11223344 becomes 0x44332211, and a second call
 * restores it.
 */
#include "core/byte_swap.h"

void swap_bytes32(uint32_t* words, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t w = words[i];
        words[i] = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    }
}

void swap_bytes16(uint16_t* halves, int count) {
    for (int i = 0; i < count; ++i) halves[i] = uint16_t((halves[i] >> 8) | (halves[i] << 8));
}
