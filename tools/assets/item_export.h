// Turns built-in items into files: their exact bytes, or a PNG picture of any
// item that has one (pictures, maps, textures, film frames, text lines,
// overlays, palettes, meshes and shapes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assets/catalogue.h"

// An 8-bit image, row-major: greyscale when `palette` is empty, else indices
// into its 256 colours (768 bytes).
struct export_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

// The item as an image; false with a reason if it has no picture form. A
// coordinate map shows three panels side by side: texel columns, texel rows,
// and the object (255) against the background (0); items of several frames
// show them stacked. A palette is a 16×16 grid of its colours; a mesh is
// drawn turning, as one frame of the demo's mesh renderer; a shape is drawn as
// ombrolux-shape draws it.
bool item_image(const asset_item& item, export_image& image, std::string& reason);

// What the item is and its shape, for the listing: "picture 320x200",
// "mesh 206 vertices, 408 triangles", "palette 256 colours".
std::string item_description(const asset_item& item);

// The eight palettes the demo fades between, by name ("black", "grey",
// "sepia", ...): 768 bytes, or nullptr for an unknown name.
const uint8_t* builtin_palette(const std::string& name);
// Their names, comma separated, for messages.
const char* builtin_palette_names();
