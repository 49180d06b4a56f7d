// Type for the artwork, set with FreeType from the installed Debian fonts:
// a blackletter for titles and text, ornamented initials for the textures.
#pragma once
#include <string>

#include "assets/gen/pictures/raster.h"

enum class typeface { blackletter, initials, initials_ornament, initials_letter, garamond };

// Draws `text` with its baseline starting at (x, baseline), `size` pixels per
// em, into a coverage mask (0..1, max-combined so overlapping glyphs stay 1).
// Honours the mask's wrap flags. Returns the advance width in pixels.
// Exits with one error line when the font cannot be loaded.
float set_text(canvas& mask, typeface face, const std::string& text, float size, float x, float baseline);

// Advance width of `text` without drawing it.
float text_width(typeface face, const std::string& text, float size);

// How far a glyph's ink reaches above and below the baseline, in pixels at
// `size` (of "H" unless another glyph is named), for placing it in a box.
struct ink_extent {
    float above;
    float below;
};
ink_extent glyph_extent(typeface face, float size, char glyph = 'H');
