#include "assets/gen/text/typeset.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

struct typeface {
    FT_Face face;
};

namespace {

constexpr int FT_UNITS_PER_PIXEL = 64;  // FreeType's 26.6 fixed point

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            std::fprintf(stderr, "ombrolux-gen-text: cannot start FreeType\n");
            std::exit(1);
        }
        return l;
    }();
    return lib;
}

// Decodes one UTF-8 code point at s[i] into cp and advances i; false on a
// malformed sequence.
bool next_code_point(std::string_view s, size_t& i, char32_t& cp) {
    // Reads past the end give 0, which is not a continuation byte, so a sequence cut short fails
    // the test below instead of overrunning the text.
    const auto byte = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
    const uint8_t b0 = byte(i);
    int extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F, extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F, extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07, extra = 3;
    } else {
        return false;
    }
    // Each continuation byte appends six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    // On failure i has not moved.
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return false;
        cp = cp << 6 | (b & 0x3F);
    }
    i += 1 + extra;
    return true;
}

struct glyph_bitmap {
    int left, top;  // top-left pixel relative to the pen origin, y down
    grey_image image;
};

}  // namespace

void typeface_closer::operator()(typeface* face) const {
    FT_Done_Face(face->face);
    delete face;
}

typeface_ptr open_typeface(const char* path) {
    FT_Face face = nullptr;
    if (FT_New_Face(library(), path, 0, &face) != 0) {
        std::fprintf(stderr, "ombrolux-gen-text: %s: cannot open font\n", path);
        std::exit(1);
    }
    return typeface_ptr(new typeface{face});
}

set_text typeset(const typeface_ptr& tf, std::string_view text, double pixel_size, double embolden) {
    FT_Face face = tf->face;
    // At 72 dpi a point is one pixel, so size 10.5 is passed as 672. A width of 0 means the same
    // as the height.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixel_size * FT_UNITS_PER_PIXEL)), 72, 72);
    const bool kerning = FT_HAS_KERNING(face);

    std::vector<glyph_bitmap> glyphs;
    FT_Pos pen = 0;  // 26.6
    // Glyph index 0 stands for a missing glyph and is rejected below, so 0 can mean that there is
    // no previous glyph to kern against.
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t code_point = 0;
        if (!next_code_point(text, i, code_point)) {
            std::fprintf(stderr, "ombrolux-gen-text: malformed UTF-8 in \"%.*s\"\n", int(text.size()), text.data());
            std::exit(1);
        }
        const FT_UInt index = FT_Get_Char_Index(face, code_point);
        if (index == 0) {
            std::fprintf(stderr, "ombrolux-gen-text: the font has no glyph for U+%04X in \"%.*s\"\n",
                         unsigned(code_point), int(text.size()), text.data());
            std::exit(1);
        }
        if (kerning && previous) {
            FT_Vector delta;
            FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta);
            pen += delta.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            std::fprintf(stderr, "ombrolux-gen-text: cannot load a glyph of \"%.*s\"\n", int(text.size()),
                         text.data());
            std::exit(1);
        }
        FT_GlyphSlot slot = face->glyph;
        if (embolden > 0) {
            const FT_Pos strength = FT_Pos(std::lround(embolden * FT_UNITS_PER_PIXEL));
            // This changes the outline alone; the advance added to the pen later stays that of the
            // plain glyph.
            FT_Outline_Embolden(&slot->outline, strength);
        }
        // Only the fraction of the pen position moves the outline; the whole
        // pixels go into the bitmap's placement.
        const FT_Pos whole = pen & ~FT_Pos(FT_UNITS_PER_PIXEL - 1);
        // The mask rounds down for negative positions too, so the shift is always 0..63: pen 100
        // gives 64 + 36, and pen -10 gives -64 + 54.
        FT_Outline_Translate(&slot->outline, pen - whole, 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            std::fprintf(stderr, "ombrolux-gen-text: cannot render a glyph\n");
            std::exit(1);
        }
        const FT_Bitmap& bm = slot->bitmap;
        // FreeType measures bitmap_top upwards from the baseline, hence the sign change. The
        // pixels are copied because the next glyph loaded reuses the slot.
        glyph_bitmap g{int(whole / FT_UNITS_PER_PIXEL) + slot->bitmap_left, -slot->bitmap_top,
                       {int(bm.width), int(bm.rows), {}}};
        g.image.pixels.resize(size_t(bm.width) * bm.rows);
        for (unsigned r = 0; r < bm.rows; ++r)
            std::copy_n(bm.buffer + ptrdiff_t(r) * bm.pitch, bm.width, &g.image.pixels[size_t(r) * bm.width]);
        glyphs.push_back(std::move(g));
        pen += slot->advance.x;
        previous = index;
    }

    // Ink bounds over all glyphs, relative to the pen origin.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    // The bounds start inverted, so the first inked pixel sets all four, and x1 < x0 afterwards
    // means no ink was found.
    for (const glyph_bitmap& g : glyphs)
        for (int r = 0; r < g.image.height; ++r)
            for (int c = 0; c < g.image.width; ++c)
                if (g.image.pixels[size_t(r) * g.image.width + c]) {
                    x0 = std::min(x0, g.left + c), x1 = std::max(x1, g.left + c);
                    y0 = std::min(y0, g.top + r), y1 = std::max(y1, g.top + r);
                }
    set_text out;
    if (x1 < x0) return out;  // nothing but spaces
    out.ink.width = x1 - x0 + 1;
    out.ink.height = y1 - y0 + 1;
    out.ink.pixels.assign(size_t(out.ink.width) * out.ink.height, 0);
    // Row 0 of the image is y0, so ink starting 12 rows above the baseline (y0 = -12) puts the
    // baseline at row 12. Ink lying wholly below it gives a negative value.
    out.baseline = -y0;
    // Neighbouring glyphs may overlap (serifs, blackletter joins): the darker
    // coverage of the two wins, which is what one filled outline would give.
    for (const glyph_bitmap& g : glyphs)
        for (int r = 0; r < g.image.height; ++r)
            for (int c = 0; c < g.image.width; ++c) {
                const uint8_t v = g.image.pixels[size_t(r) * g.image.width + c];
                if (!v) continue;
                uint8_t& p = out.ink.pixels[size_t(g.top + r - y0) * out.ink.width + (g.left + c - x0)];
                p = std::max(p, v);
            }
    return out;
}

bitmap_glyph strike_glyph(const typeface_ptr& tf, char32_t code_point, int pixel_height) {
    FT_Face face = tf->face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_height)) != 0 || !FT_HAS_FIXED_SIZES(face)) {
        std::fprintf(stderr, "ombrolux-gen-text: the font has no %d-pixel bitmaps\n", pixel_height);
        std::exit(1);
    }
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        std::fprintf(stderr, "ombrolux-gen-text: the font has no glyph for U+%04X\n", unsigned(code_point));
        std::exit(1);
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    bitmap_glyph g;
    g.left = slot->bitmap_left;
    g.baseline = slot->bitmap_top;
    g.advance = int(slot->advance.x / FT_UNITS_PER_PIXEL);
    g.ink.width = int(bm.width);
    g.ink.height = int(bm.rows);
    g.ink.pixels.assign(size_t(bm.width) * bm.rows, 0);
    // One bit a pixel, most significant first (a grey strike is taken as it is).
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
            const uint8_t* row = bm.buffer + ptrdiff_t(r) * bm.pitch;
            const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c / 8] >> (7 - c % 8)) & 1 : row[c] >= 128;
            g.ink.pixels[size_t(r) * bm.width + c] = ink ? 255 : 0;
        }
    return g;
}

void add_image(grey_image& onto, const grey_image& from, int x, int y, int intensity) {
    for (int r = 0; r < from.height; ++r)
        for (int c = 0; c < from.width; ++c) {
            // The division truncates, so faint coverage can vanish: 1 * 200 / 255 is 0. Such
            // pixels are skipped before the bounds test, so only ink that would show can stop the
            // program.
            const int v = from.pixels[size_t(r) * from.width + c] * intensity / 255;
            if (!v) continue;
            const int tx = x + c, ty = y + r;
            if (tx < 0 || ty < 0 || tx >= onto.width || ty >= onto.height) {
                std::fprintf(stderr, "ombrolux-gen-text: ink outside its image\n");
                std::exit(1);
            }
            uint8_t& p = onto.pixels[size_t(ty) * onto.width + tx];
            p = uint8_t(std::min(255, p + v));
        }
}
