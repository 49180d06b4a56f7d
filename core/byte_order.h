#pragma once
#include <cstdint>

// Stored data says its byte order; these read it so on any processor (on a
// matching one the compiler makes each a single load).
constexpr uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint16_t read_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
constexpr uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint32_t read_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
