// The ornament texture of the skull and gargoyle scenes: blackletter initials
// in scrollwork boxes, white on black, set on a brick grid that tiles the
// 256×256 texture seamlessly in both directions.
#include <algorithm>
#include <cmath>

#include "assets/gen/pictures/lettering.h"
#include "assets/gen/pictures/pictures.h"
#include "assets/gen/pictures/scrolls.h"

namespace {
constexpr int CELL = 128;       // four cells per tile, every other row shifted half a cell
constexpr float BORDER = 5.0f;  // from the cell edge to the box's outer rule

// Grows a coverage mask by `radius` pixels (a square max filter), with wrap.
canvas dilate(const canvas& m, int radius) {
    canvas out = m;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            float v = 0.0f;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (dx * dx + dy * dy <= radius * radius) v = std::max(v, m.get(x + dx, y + dy));
            out.at(x, y) = v;
        }
    return out;
}

void draw_rule_box(canvas& mask, float x0, float y0, float size, float inset, float radius) {
    const float a = x0 + inset, b = x0 + size - inset, c = y0 + inset, d = y0 + size - inset;
    draw_capsule(mask, {a, c}, {b, c}, radius, radius, 1.0f);
    draw_capsule(mask, {b, c}, {b, d}, radius, radius, 1.0f);
    draw_capsule(mask, {b, d}, {a, d}, radius, radius, 1.0f);
    draw_capsule(mask, {a, d}, {a, c}, radius, radius, 1.0f);
}

// One boxed initial with its top-left corner at (x0, y0).
void draw_initial_cell(canvas& tile, float x0, float y0, char initial, uint64_t seed) {
    rng r(seed);
    canvas vines(tile.width, tile.height);
    vines.wrap_x = vines.wrap_y = true;
    // Scrollwork from each corner and from the middle of each side, curling
    // inwards; the letter's halo later clears the centre.
    const float in = BORDER + 6.0f, size = float(CELL), mid = size * 0.5f;
    const point corners[4] = {
        {x0 + in, y0 + in}, {x0 + size - in, y0 + in}, {x0 + size - in, y0 + size - in}, {x0 + in, y0 + size - in}};
    const point sides[4] = {
        {x0 + mid, y0 + in}, {x0 + size - in, y0 + mid}, {x0 + mid, y0 + size - in}, {x0 + in, y0 + mid}};
    for (int k = 0; k < 4; ++k) {
        const float diagonal = 2.356f + 1.5708f * float(k);  // pointing into the box
        const float inward = 3.1416f + 1.5708f * float(k);
        scroll_style corner{r.range(46.0f, 54.0f), 2.0f, r.range(1.4f, 1.8f), 2, 0.8f};
        draw_scroll(vines, corners[k], diagonal - 0.2f, corner, r);
        for (int side = -1; side <= 1; side += 2) {
            scroll_style s{r.range(34.0f, 40.0f), 1.7f, float(side) * r.range(1.6f, 2.0f), 1, 0.8f};
            draw_scroll(vines, sides[k], inward - float(side) * 0.9f, s, r);
        }
    }
    // Nothing may leave the box.
    canvas inside(tile.width, tile.height);
    inside.wrap_x = inside.wrap_y = true;
    const float edge = BORDER + 5.0f;
    polygon_coverage(inside, {{x0 + edge, y0 + edge},
                              {x0 + size - edge, y0 + edge},
                              {x0 + size - edge, y0 + size - edge},
                              {x0 + edge, y0 + size - edge}});
    // The letter, centred on the cell; its optical centre sits a little high.
    canvas letter(tile.width, tile.height);
    letter.wrap_x = letter.wrap_y = true;
    const std::string text(1, initial);
    const float em = 104.0f;
    const float w = text_width(typeface::blackletter, text, em);
    const float cap = glyph_extent(typeface::blackletter, em).above;
    set_text(letter, typeface::blackletter, text, em, x0 + (size - w) * 0.5f, y0 + (size + cap) * 0.5f - 2.0f);
    const canvas halo = dilate(letter, 4);
    // An engraved look: light from the upper left on the blurred letter shape.
    canvas relief = letter;
    blur(relief, 2);
    // Box rules: a heavy outer line and a fine inner one.
    canvas rules(tile.width, tile.height);
    rules.wrap_x = rules.wrap_y = true;
    draw_rule_box(rules, x0, y0, size, BORDER, 1.6f);
    draw_rule_box(rules, x0, y0, size, BORDER + 4.5f, 0.6f);
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x) {
            const int px = (int(x0) + x) & (TEXTURE_SIZE - 1), py = (int(y0) + y) & (TEXTURE_SIZE - 1);
            // Vines are a little dimmer than the letter so the initial leads.
            const float vine = 0.8f * vines.at(px, py) * inside.at(px, py) * (1.0f - halo.at(px, py));
            const float light = 0.85f + 1.8f * (relief.get(px - 1, py - 1) - relief.get(px + 1, py + 1));
            const float v = std::max({vine, rules.at(px, py), letter.at(px, py) * clamp01(light)});
            tile.at(px, py) = std::max(tile.at(px, py), v);
        }
}
}  // namespace

bytes make_ornament_texture() {
    canvas tile(TEXTURE_SIZE, TEXTURE_SIZE);
    tile.wrap_x = tile.wrap_y = true;
    const char letters[4] = {'O', 'M', 'B', 'R'};
    int n = 0;
    for (int row = 0; row < TEXTURE_SIZE / CELL; ++row)
        for (int col = 0; col < TEXTURE_SIZE / CELL; ++col, ++n) {
            const float shift = (row & 1) ? CELL / 2.0f : 0.0f;
            draw_initial_cell(tile, float(col * CELL) + shift, float(row * CELL), letters[n], 1300u + uint64_t(n));
        }
    // A faint engraved sheen across the white, so the texture reads as metal
    // or stone rather than flat paint when the scenes shade it.
    for (int y = 0; y < TEXTURE_SIZE; ++y)
        for (int x = 0; x < TEXTURE_SIZE; ++x) {
            const float sheen = 0.85f + 0.15f * fractal_noise(float(x) / 32.0f, float(y) / 32.0f, 8, 8, 3, 0.5f, 5u);
            tile.at(x, y) *= sheen;
        }
    return to_indices(tile);
}
