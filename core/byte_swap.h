#pragma once
#include <cstdint>

// Reverse the byte order of `count` consecutive words in place; count <= 0 does nothing.
void swap_bytes32(uint32_t* words, int count);
void swap_bytes16(uint16_t* halves, int count);
