// Turns built-in items into files: their exact bytes, or a greyscale PNG of
// the pictures, maps, textures, film frames, text lines and overlays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"

// An 8-bit image: grey, or grey and alpha (two bytes per pixel).
struct export_image {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;
};

// The item as an image; false with a reason if it has no picture form. A
// coordinate map shows its texel columns on the left and rows on the right,
// background transparent; items of several frames show them stacked.
bool item_image(const asset_item& item, export_image& image, std::string& reason);

// The image as PNG file bytes; false with a reason if encoding fails.
bool encode_png(const export_image& image, std::vector<uint8_t>& png, std::string& reason);

// Writes the bytes to `path` through a temporary file in the same folder, so
// that a failure leaves no partial file; false with a reason if it fails.
bool write_file_whole(const std::string& path, const uint8_t* data, size_t size, std::string& reason);
