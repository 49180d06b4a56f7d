// Turns built-in items into files: their exact bytes, or a greyscale PNG of
// the pictures, maps, textures, film frames, text lines and overlays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"

// An 8-bit greyscale image, row-major.
struct export_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The item as an image; false with a reason if it has no picture form. A
// coordinate map shows three panels side by side: texel columns, texel rows,
// and the object (255) against the background (0); items of several frames
// show them stacked.
bool item_image(const asset_item& item, export_image& image, std::string& reason);
