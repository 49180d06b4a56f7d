// PNG files for the tools and the screenshot key: 8-bit indexed (with a palette) or greyscale.
// Written as every tool's output is (output/output_file.h): a regular file
// appears only once complete, "-" is standard output.
#pragma once
#include <cstdint>
#include <string>

// pixels: width × height bytes, row-major. palette: 768 bytes (r, g, b per
// entry) for an indexed image, nullptr for greyscale. False with a reason.
bool write_png(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* palette,
               std::string* error);

// The 320×240 screen as the viewer sees it: the 320×200 picture on lines
// 20..219, border lines in palette index 0, with the 768-byte palette in force.
bool write_screen_png(const std::string& path, const uint8_t* picture, const uint8_t* palette, std::string* error);
