// The lettering strip that scrolls through the cathedral: a column of
// blackletter verse under an ornamented initial, white on black, with black
// lead-in and lead-out so the text enters and leaves through darkness.
#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/lettering.h"
#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/scrolls.h"

namespace {
// The verse: our own lines, in the Latin of old church inscriptions.
const char* const VERSE[] = {
    "Lux in umbra",
    "umbra in luce",
    "rosa marcescit",
    "lapis manet",
    "",
    "per vitrum cadit",
    "lumen noctis",
    "et tacet chorus",
    "",
    "memento lucis",
    "memento umbrae",
    "omnia transeunt",
    "",
    "sic transit nox",
    "et redit dies",
};

// A symmetrical flourish: two scrolls curling away from a central diamond.
void draw_flourish(canvas& mask, float cx, float y, float half_width, rng& r) {
    for (int side = -1; side <= 1; side += 2) {
        scroll_style s{half_width * 1.15f, 1.5f, float(side) * 2.2f, 1, 0.5f};
        draw_scroll(mask, {cx + float(side) * 6.0f, y}, float(side) * 1.5708f, s, r);
    }
    fill_polygon(mask, {{cx, y - 6.0f}, {cx + 5.0f, y}, {cx, y + 6.0f}, {cx - 5.0f, y}}, 1.0f);
}
}  // namespace

bytes make_lettering_strip() {
    canvas strip(TEXTURE_SIZE, LETTERING_ROWS);
    rng r(4242);
    const float cx = TEXTURE_SIZE / 2.0f;
    float y = float(LETTERING_FIRST_ROW) + 20.0f;
    draw_flourish(strip, cx, y, 70.0f, r);
    y += 30.0f;
    // An ornamented initial O in its own box of scrollwork heads the verse.
    const float initial_em = 96.0f;
    const float iw = text_width(typeface::initials, "O", initial_em);
    const ink_extent box = glyph_extent(typeface::initials, initial_em, 'O');
    set_text(strip, typeface::initials, "O", initial_em, cx - iw * 0.5f, y + box.above);
    y += box.above + box.below + 44.0f;
    const float em = 29.0f, line = 37.0f;
    for (const char* text : VERSE) {
        if (*text == '\0') {
            // A stanza break: three small diamonds.
            for (int k = -1; k <= 1; ++k) {
                const float x = cx + float(k) * 16.0f, m = y - 8.0f;
                fill_polygon(strip, {{x, m - 4.0f}, {x + 3.0f, m}, {x, m + 4.0f}, {x - 3.0f, m}}, 0.9f);
            }
            y += line * 0.6f;
            continue;
        }
        const float w = text_width(typeface::blackletter, text, em);
        set_text(strip, typeface::blackletter, text, em, cx - w * 0.5f, y);
        y += line;
    }
    y += 6.0f;
    draw_flourish(strip, cx, y, 70.0f, r);
    // Nothing may show outside the lettered rows, whatever the layout above.
    for (int row = 0; row < LETTERING_ROWS; ++row)
        if (row < LETTERING_FIRST_ROW || row >= LETTERING_END_ROW) std::fill_n(&strip.at(0, row), TEXTURE_SIZE, 0.0f);
    return to_indices(strip);
}
