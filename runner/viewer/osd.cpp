#include "runner/viewer/osd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/catalogue.h"
#include "core/time_units.h"

const uint8_t BAND_RGB[3 * BAND_COLOURS] = {
    0,   0,   0,    // clear (the palette's entry 0 instead)
    0,   0,   0,    // back
    235, 235, 235,  // ink
    42,  42,  42,   // track
    51,  51,  51,   // track, the other shade
    130, 130, 130,  // played
    139, 139, 139,  // played, the other shade
    255, 255, 255,  // pointer
};

namespace {

constexpr int CELL_W = int(DISPLAY_FONT_CELL_WIDTH);
constexpr int CELL_H = int(DISPLAY_FONT_CELL_HEIGHT);
constexpr int FONT_STRIDE = int(DISPLAY_FONT_WIDTH);
constexpr int FIRST = int(DISPLAY_FONT_FIRST);
constexpr int LAST = FIRST + int(DISPLAY_FONT_GLYPHS) - 1;
constexpr char UNKNOWN = '?';
constexpr int MARGIN = 4;
constexpr int TOP_TEXT_Y = (BAND_HEIGHT - CELL_H) / 2;
constexpr int BOTTOM_TEXT_Y = BAND_HEIGHT - CELL_H;  // under the timeline
constexpr int TIMELINE_WIDTH = TIMELINE_RIGHT - TIMELINE_LEFT;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int LINE_CHARS = SCREEN_WIDTH / CELL_W + 1;
// The volume's bar: an outline this big, filled as far as the volume goes.
constexpr int VOLUME_BAR_W = 52;
constexpr int VOLUME_BAR_H = 8;
constexpr int VOLUME_MAX = 99;
constexpr int GAP = 4;
// The pause mark: two upright bars.
constexpr int PAUSE_BAR_W = 2;
constexpr int PAUSE_BAR_H = 9;
constexpr int PAUSE_MARK_W = 3 * PAUSE_BAR_W;

bool before(uint32_t now, uint32_t until) { return int32_t(until - now) > 0; }

// "m:ss".
void clock_text(char* out, size_t size, int64_t ms) {
    const int64_t seconds = std::max<int64_t>(ms, 0) / MS_PER_SECOND;
    std::snprintf(out, size, "%d:%02d", int(seconds / SECONDS_PER_MINUTE), int(seconds % SECONDS_PER_MINUTE));
}

int text_width(const char* text) { return int(std::strlen(text)) * CELL_W; }

void fill(uint8_t* band, int x, int y, int w, int h, uint8_t colour) {
    const int x0 = std::max(x, 0), x1 = std::min(x + w, SCREEN_WIDTH);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, BAND_HEIGHT);
    for (int row = y0; row < y1; ++row)
        if (x1 > x0) std::memset(band + row * SCREEN_WIDTH + x0, colour, size_t(x1 - x0));
}

// Where a piece `w` wide centred on `centre` starts, kept on the screen.
int centred(int centre, int w) { return std::clamp(centre - w / 2, 0, std::max(SCREEN_WIDTH - w, 0)); }

// The notice or the pause mark, centred in the top band over what lies there.
void draw_notice(const viewer_display& d, const osd_frame& f, uint8_t* band) {
    const bool notice = before(f.now, d.notice_until);
    if (notice && d.notice_volume >= 0) {
        const int w = text_width(d.notice) + GAP + VOLUME_BAR_W;
        const int x = centred(SCREEN_WIDTH / 2, w);
        fill(band, x - GAP, 0, w + 2 * GAP, BAND_HEIGHT, BAND_BACK);
        const int bar_x = draw_status_text(band, x, TOP_TEXT_Y, d.notice, BAND_INK) + GAP;
        const int bar_y = (BAND_HEIGHT - VOLUME_BAR_H) / 2;
        fill(band, bar_x, bar_y, VOLUME_BAR_W, VOLUME_BAR_H, BAND_INK);
        fill(band, bar_x + 1, bar_y + 1, VOLUME_BAR_W - 2, VOLUME_BAR_H - 2, BAND_BACK);
        const int inner = (VOLUME_BAR_W - 4) * std::clamp(d.notice_volume, 0, VOLUME_MAX) / VOLUME_MAX;
        fill(band, bar_x + 2, bar_y + 2, inner, VOLUME_BAR_H - 4, BAND_INK);
    } else if (notice) {
        const int w = text_width(d.notice);
        const int x = centred(SCREEN_WIDTH / 2, w);
        fill(band, x - GAP, 0, w + 2 * GAP, BAND_HEIGHT, BAND_BACK);
        draw_status_text(band, x, TOP_TEXT_Y, d.notice, BAND_INK);
    } else if (f.paused) {
        static constexpr char PAUSED[] = "paused";
        const int w = PAUSE_MARK_W + GAP + text_width(PAUSED);
        const int x = centred(SCREEN_WIDTH / 2, w);
        fill(band, x - GAP, 0, w + 2 * GAP, BAND_HEIGHT, BAND_BACK);
        const int bar_y = (BAND_HEIGHT - PAUSE_BAR_H) / 2;
        fill(band, x, bar_y, PAUSE_BAR_W, PAUSE_BAR_H, BAND_INK);
        fill(band, x + 2 * PAUSE_BAR_W, bar_y, PAUSE_BAR_W, PAUSE_BAR_H, BAND_INK);
        draw_status_text(band, x + PAUSE_MARK_W + GAP, TOP_TEXT_Y, PAUSED, BAND_INK);
    }
}

// Scenes in two shades by turns, played or not, each start a dark line.
void draw_timeline(const osd_frame& f, uint8_t* band) {
    const int played_to = timeline_x(f.elapsed_ms, f.total_ms);
    for (int x = TIMELINE_LEFT; x < TIMELINE_RIGHT; ++x) {
        const int scene = osd_scene_at(f.scenes, timeline_ms(x, f.total_ms));
        const bool other = scene % 2 != 0;
        const uint8_t colour =
            x < played_to ? (other ? BAND_PLAYED_OTHER : BAND_PLAYED) : (other ? BAND_TRACK_OTHER : BAND_TRACK);
        fill(band, x, TIMELINE_TOP, 1, TIMELINE_ROWS, colour);
    }
    for (int i = 1; i < f.scenes.count; ++i)
        if (f.scenes.starts_ms[i] >= 0)
            fill(band, timeline_x(f.scenes.starts_ms[i], f.total_ms), TIMELINE_TOP, 1, TIMELINE_ROWS, BAND_BACK);
}

}  // namespace

int64_t timeline_ms(int x, int64_t total_ms) {
    return int64_t(std::clamp(x - TIMELINE_LEFT, 0, TIMELINE_WIDTH)) * total_ms / TIMELINE_WIDTH;
}

int timeline_x(int64_t ms, int64_t total_ms) {
    if (total_ms <= 0) return TIMELINE_LEFT;
    // The last column whose first moment is at or before `ms`.
    const int64_t column = ((std::clamp<int64_t>(ms, 0, total_ms) + 1) * TIMELINE_WIDTH - 1) / total_ms;
    return TIMELINE_LEFT + int(std::min<int64_t>(column, TIMELINE_WIDTH - 1));
}

bool in_bottom_band(int y) { return y >= SCREEN_HEIGHT - BAND_HEIGHT && y < SCREEN_HEIGHT; }

int osd_scene_at(const osd_scenes& scenes, int64_t ms) {
    int scene = 0;
    for (int i = 1; i < scenes.count; ++i)
        if (scenes.starts_ms[i] >= 0 && scenes.starts_ms[i] <= ms) scene = i;
    return scene;
}

void show_details(viewer_display& d, uint32_t now) { d.details_until = now + FEEDBACK_MS; }

void show_notice(viewer_display& d, uint32_t now, const char* text, int volume) {
    std::snprintf(d.notice, sizeof d.notice, "%s", text);
    d.notice_until = now + FEEDBACK_MS;
    d.notice_volume = volume;
}

void pointer_moved(viewer_display& d, uint32_t now, int x, int y) {
    d.pointer_active = true;
    d.pointer_until = now + FEEDBACK_MS;
    d.pointer_x = x;
    d.pointer_y = y;
}

bool pointer_visible(viewer_display& d, uint32_t now) {
    if (d.pointer_active && !before(now, d.pointer_until)) d.pointer_active = false;
    return d.pointer_active;
}

uint32_t display_timer_ms(const viewer_display& d, uint32_t now) {
    uint32_t next = NO_DISPLAY_TIMER;
    for (const uint32_t until : {d.details_until, d.notice_until, d.pointer_active ? d.pointer_until : now})
        if (before(now, until)) next = std::min(next, until - now);
    return next;
}

int draw_status_text(uint8_t* band, int x, int y, const char* text, uint8_t colour) {
    for (const char* p = text; *p; ++p, x += CELL_W) {
        int c = static_cast<unsigned char>(*p);
        if (c < FIRST || c > LAST) c = UNKNOWN;
        const uint8_t* glyph = asset_display_font + (c - FIRST) * CELL_W;
        for (int row = 0; row < CELL_H; ++row) {
            const int by = y + row;
            if (by < 0 || by >= BAND_HEIGHT) continue;
            for (int col = 0; col < CELL_W; ++col) {
                const int bx = x + col;
                if (bx < 0 || bx >= SCREEN_WIDTH) continue;
                if (glyph[row * FONT_STRIDE + col] != 0) band[by * SCREEN_WIDTH + bx] = colour;
            }
        }
    }
    return x;
}

bool draw_display(viewer_display& d, const osd_frame& f, uint8_t* top, uint8_t* bottom) {
    const bool details = d.pinned || before(f.now, d.details_until);
    const bool notice = before(f.now, d.notice_until) || f.paused;
    const bool pointer = pointer_visible(d, f.now);
    const bool timeline = details || pointer || f.paused;
    const bool anything = details || notice || timeline;
    std::memset(top, anything ? BAND_BACK : BAND_CLEAR, BAND_BYTES);
    std::memset(bottom, anything ? BAND_BACK : BAND_CLEAR, BAND_BYTES);
    if (!anything) return false;

    char line[LINE_CHARS], total[16];
    if (details) {
        clock_text(line, sizeof line, f.elapsed_ms);
        clock_text(total, sizeof total, f.total_ms);
        std::strncat(line, " / ", sizeof line - std::strlen(line) - 1);
        std::strncat(line, total, sizeof line - std::strlen(line) - 1);
        draw_status_text(top, MARGIN, TOP_TEXT_Y, line, BAND_INK);
        const char* scene = f.scenes.count > 0 ? f.scenes.names[osd_scene_at(f.scenes, f.elapsed_ms)] : "";
        std::snprintf(line, sizeof line, f.looping ? "%s (loop)" : "%s", scene);
        draw_status_text(top, SCREEN_WIDTH - MARGIN - text_width(line), TOP_TEXT_Y, line, BAND_INK);
    }
    draw_notice(d, f, top);
    if (!timeline) return true;

    draw_timeline(f, bottom);
    if (pointer && in_bottom_band(d.pointer_y)) {
        // The moment under the mouse: its place on the timeline, its scene and time.
        const int x = std::clamp(d.pointer_x, TIMELINE_LEFT, TIMELINE_RIGHT - 1);
        fill(bottom, x, TIMELINE_TOP - 1, 1, TIMELINE_ROWS + 2, BAND_POINTER);
        const int64_t ms = timeline_ms(x, f.total_ms);
        clock_text(total, sizeof total, ms);
        const char* scene = f.scenes.count > 0 ? f.scenes.names[osd_scene_at(f.scenes, ms)] : "";
        std::snprintf(line, sizeof line, "%s %s", scene, total);
        draw_status_text(bottom, centred(x, text_width(line)), BOTTOM_TEXT_Y, line, BAND_INK);
    } else if (d.pinned) {
        std::snprintf(line, sizeof line, "position %d", f.position);
        draw_status_text(bottom, MARGIN, BOTTOM_TEXT_Y, line, BAND_INK);
        std::snprintf(line, sizeof line, "%d fps", f.fps);
        draw_status_text(bottom, SCREEN_WIDTH - MARGIN - text_width(line), BOTTOM_TEXT_Y, line, BAND_INK);
    }
    return true;
}
