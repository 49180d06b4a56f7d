// SHA-256 of a byte range, for the tool's listing (so a listing can be compared
// with `sha256sum` of the raw bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(const uint8_t* data, size_t size);
