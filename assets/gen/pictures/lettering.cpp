/*
 * Sets text by loading one character at a time from a cached FreeType face and copying its grey
 * bitmap into a mask at the pen position. The measuring functions load the same glyphs without
 * rendering, so callers can place text before drawing it. Size and transform are state on the
 * shared face, which is why the size is set again before glyphs are loaded.
 */
#include "assets/gen/pictures/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
const char* font_path(typeface face) {
    switch (face) {
        case typeface::blackletter:
            return "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf";
        case typeface::initials:
            return "/usr/share/fonts/opentype/ebgaramond/EBGaramond-Initials.otf";
        case typeface::initials_ornament:
            return "/usr/share/fonts/opentype/ebgaramond/EBGaramond-InitialsF1.otf";
        case typeface::initials_letter:
            return "/usr/share/fonts/opentype/ebgaramond/EBGaramond-InitialsF2.otf";
        case typeface::garamond:
            return "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";
    }
    return "";
}

// Must match the number of typeface enumerators, because open_face uses the enum value as an array
// index.
constexpr int FACE_COUNT = 5;

// One library and one face per typeface, opened on first use and kept for
// the life of the generator process.
FT_Face open_face(typeface face) {
    static FT_Library library = nullptr;
    static FT_Face faces[FACE_COUNT] = {};
    if (!library && FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "ombrolux-gen-pictures: cannot start FreeType\n");
        std::exit(1);
    }
    FT_Face& f = faces[int(face)];
    // A null entry means not opened yet. Failure ends the process, so callers get a usable face
    // without checking.
    if (!f && FT_New_Face(library, font_path(face), 0, &f) != 0) {
        std::fprintf(stderr, "ombrolux-gen-pictures: %s: cannot load font\n", font_path(face));
        std::exit(1);
    }
    return f;
}

// At 72 dpi a point equals a pixel, and the zero height means the same as the width. Size 29
// becomes 1856 units.
void set_size(FT_Face f, float size) {
    // 26.6 fixed point: 64 units per pixel.
    FT_Set_Char_Size(f, FT_F26Dot6(std::lround(size * 64.0f)), 0, 72, 72);
}
}  // namespace

float set_text(canvas& mask, typeface face, const std::string& text, float size, float x, float baseline) {
    FT_Face f = open_face(face);
    set_size(f, size);
    float pen = x;
    for (unsigned char ch : text) {
        const float frac = pen - std::floor(pen);
        // Whole pixels go into the bitmap position and the fraction into the outline: a pen at
        // 10.3 shifts the glyph by 19/64 and places it from column 10.
        FT_Vector shift{FT_Pos(std::lround(frac * 64.0f)), 0};
        FT_Set_Transform(f, nullptr, &shift);
        // A character that fails to load is skipped and does not move the pen.
        if (FT_Load_Char(f, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        const int left = int(std::floor(pen)) + g->bitmap_left;
        const int top = int(std::lround(baseline)) - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const float cover = float(g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]) / 255.0f;
                if (cover <= 0.0f) continue;
                int px = left + int(col), py = top + int(row);
                // The second modulo handles negative positions: -3 at width 256 becomes 253.
                if (mask.wrap_x) px = ((px % mask.width) + mask.width) % mask.width;
                if (mask.wrap_y) py = ((py % mask.height) + mask.height) % mask.height;
                if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
                float& p = mask.at(px, py);
                if (cover > p) p = cover;
            }
        pen += float(g->advance.x) / 64.0f;
    }
    // The face outlives this call, so the shift must not stay on it.
    FT_Set_Transform(f, nullptr, nullptr);
    return pen - x;
}

float text_width(typeface face, const std::string& text, float size) {
    FT_Face f = open_face(face);
    set_size(f, size);
    float width = 0.0f;
    // Skips failed characters as set_text does, so that both agree on the width.
    for (unsigned char ch : text)
        if (FT_Load_Char(f, ch, FT_LOAD_DEFAULT) == 0) width += float(f->glyph->advance.x) / 64.0f;
    return width;
}

ink_extent glyph_extent(typeface face, float size, char glyph) {
    FT_Face f = open_face(face);
    set_size(f, size);
    if (FT_Load_Char(f, FT_ULong(static_cast<unsigned char>(glyph)), FT_LOAD_DEFAULT) != 0) return {size * 0.7f, 0.0f};
    const FT_Glyph_Metrics& m = f->glyph->metrics;
    // The part below is the ink height minus the rise above the baseline; it turns negative for a
    // glyph that floats above it.
    return {float(m.horiBearingY) / 64.0f, float(m.height - m.horiBearingY) / 64.0f};
}
