#include "runner/viewer/osd.h"

#include <cstdio>
#include <cstring>

#include "assets/catalogue.h"
#include "core/time_units.h"

namespace {

constexpr int CELL_W = int(STATUS_FONT_CELL_WIDTH);
constexpr int CELL_H = int(STATUS_FONT_CELL_HEIGHT);
constexpr int FONT_STRIDE = int(STATUS_FONT_WIDTH);
constexpr uint8_t INK_THRESHOLD = 128;
constexpr int FIRST = int(STATUS_FONT_FIRST);
constexpr int LAST = FIRST + int(STATUS_FONT_GLYPHS) - 1;
constexpr char UNKNOWN = '?';
// Perceived light of a colour: 0.299 R + 0.587 G + 0.114 B, in thousandths.
constexpr int RED_WEIGHT = 299, GREEN_WEIGHT = 587, BLUE_WEIGHT = 114;
constexpr int MARGIN = 4;
constexpr int TEXT_TOP = (BAND_HEIGHT - CELL_H) / 2;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int LINE_CHARS = SCREEN_WIDTH / CELL_W + 1;

int light(const uint8_t* palette, int entry) {
    const uint8_t* c = palette + 3 * entry;
    return RED_WEIGHT * c[0] + GREEN_WEIGHT * c[1] + BLUE_WEIGHT * c[2];
}

// "m:ss".
void clock_text(char* out, size_t size, int ms) {
    const int seconds = ms / MS_PER_SECOND;
    std::snprintf(out, size, "%d:%02d", seconds / SECONDS_PER_MINUTE, seconds % SECONDS_PER_MINUTE);
}

int text_width(const char* text) { return int(std::strlen(text)) * CELL_W; }

// The text with its shadow: the shadow first, so the text lies over it.
void draw_shadowed(uint8_t* band, int x, const char* text, uint8_t ink, uint8_t shadow) {
    draw_status_text(band, x + 1, TEXT_TOP + 1, text, shadow);
    draw_status_text(band, x, TEXT_TOP, text, ink);
}

}  // namespace

int lightest_entry(const uint8_t* palette) {
    int best = 0;
    for (int i = 1; i < PALETTE_ENTRIES; ++i)
        if (light(palette, i) > light(palette, best)) best = i;
    return best;
}

int darkest_entry(const uint8_t* palette) {
    int best = 0;
    for (int i = 1; i < PALETTE_ENTRIES; ++i)
        if (light(palette, i) < light(palette, best)) best = i;
    return best;
}

int draw_status_text(uint8_t* band, int x, int y, const char* text, uint8_t colour) {
    for (const char* p = text; *p; ++p, x += CELL_W) {
        int c = static_cast<unsigned char>(*p);
        if (c < FIRST || c > LAST) c = UNKNOWN;
        const uint8_t* glyph = asset_status_font + (c - FIRST) * CELL_W;
        for (int row = 0; row < CELL_H; ++row) {
            const int by = y + row;
            if (by < 0 || by >= BAND_HEIGHT) continue;
            for (int col = 0; col < CELL_W; ++col) {
                const int bx = x + col;
                if (bx < 0 || bx >= SCREEN_WIDTH) continue;
                if (glyph[row * FONT_STRIDE + col] >= INK_THRESHOLD) band[by * SCREEN_WIDTH + bx] = colour;
            }
        }
    }
    return x;
}

void draw_osd(uint8_t* top_band, uint8_t* bottom_band, const osd_info& info, const uint8_t* palette) {
    std::memset(top_band, 0, BAND_BYTES);
    std::memset(bottom_band, 0, BAND_BYTES);
    const uint8_t ink = uint8_t(lightest_entry(palette));
    const uint8_t shadow = uint8_t(darkest_entry(palette));
    char elapsed[16], total[16], line[LINE_CHARS];
    clock_text(elapsed, sizeof elapsed, info.elapsed_ms);
    clock_text(total, sizeof total, info.total_ms);
    std::snprintf(line, sizeof line, "%s / %s", elapsed, total);
    draw_shadowed(top_band, MARGIN, line, ink, shadow);
    draw_shadowed(top_band, SCREEN_WIDTH - MARGIN - text_width(info.scene) - 1, info.scene, ink, shadow);
    std::snprintf(line, sizeof line, "position %d", info.position);
    draw_shadowed(bottom_band, MARGIN, line, ink, shadow);
    std::snprintf(line, sizeof line, "%d fps", info.fps);
    draw_shadowed(bottom_band, SCREEN_WIDTH - MARGIN - text_width(line) - 1, line, ink, shadow);
}
