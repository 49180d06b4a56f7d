// Sets short lines of text with FreeType into grey coverage images: the text
// generator's only contact with fonts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A grey image, row-major, one byte per pixel (0 nothing .. 255 full ink).
struct grey_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Text set in one face at one size, cropped to its ink.
struct set_text {
    grey_image ink;     // tight around the non-zero pixels
    int baseline = 0;   // row of `ink` the text's baseline runs along
};

struct typeface;  // an open font file
struct typeface_closer {
    void operator()(typeface* face) const;
};
using typeface_ptr = std::unique_ptr<typeface, typeface_closer>;

// Opens the font at `path`; on failure prints one error line and exits 1
// (the generator has nothing useful to do without its fonts).
typeface_ptr open_typeface(const char* path);

// Sets `text` (UTF-8) at `pixel_size` pixels per em, unhinted, each glyph at
// its exact fractional pen position so that spacing follows the font's metrics
// rather than the pixel grid. `embolden` thickens every stroke by that many
// pixels, which keeps a book face's hairlines alive at screen sizes.
set_text typeset(const typeface_ptr& face, std::string_view text, double pixel_size, double embolden = 0);

// One glyph of a bitmap font's strike `pixel_height` pixels tall, as the font
// draws it (full ink or none, nothing scaled), with `left` the pixel column
// of its pen origin and `baseline` as for set_text. Exits with one error line
// when the font has no such strike or no such glyph.
struct bitmap_glyph {
    grey_image ink;
    int left = 0;      // pen origin to the image's first column, in pixels
    int baseline = 0;  // row of `ink` the baseline runs along
    int advance = 0;   // pixels to the next glyph
};
bitmap_glyph strike_glyph(const typeface_ptr& face, char32_t code_point, int pixel_height);

// Adds `from` onto `onto` with its top-left corner at (x, y), scaling its
// values by intensity / 255 and saturating at 255. Pixels falling outside
// `onto` are a fault of the layout: the caller checks placements first.
void add_image(grey_image& onto, const grey_image& from, int x, int y, int intensity);
