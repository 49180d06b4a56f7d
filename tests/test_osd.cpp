// The on-screen display: a font whose glyphs all differ, drawn only in the
// bands and in the bands' own colours, each piece shown for as long as it
// should be, and a timeline whose columns are moments of the demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "core/light_match.h"
#include "runner/viewer/osd.h"

namespace {

constexpr int CELL_W = int(DISPLAY_FONT_CELL_WIDTH);
constexpr int CELL_H = int(DISPLAY_FONT_CELL_HEIGHT);

// Pixels in which two glyphs of the display font differ.
int glyph_difference(char a, char b) {
    int differ = 0;
    for (int row = 0; row < CELL_H; ++row)
        for (int col = 0; col < CELL_W; ++col) {
            const size_t at = size_t(row) * DISPLAY_FONT_WIDTH + size_t(col);
            const bool ia = asset_display_font[at + size_t(a - int(DISPLAY_FONT_FIRST)) * CELL_W] != 0;
            const bool ib = asset_display_font[at + size_t(b - int(DISPLAY_FONT_FIRST)) * CELL_W] != 0;
            differ += ia != ib;
        }
    return differ;
}

TEST(DisplayFont, EveryGlyphDiffersAndTheLookalikesClearly) {
    for (char a = '!'; a <= '~'; ++a)
        for (char b = char(a + 1); b <= '~'; ++b) EXPECT_GT(glyph_difference(a, b), 0) << a << " and " << b;
    // Each of these pairs was misread in a thresholded book face.
    const char* pairs[] = {"tc", "tl", "1l", "1I", "1[", "lI", "l[", "I[", "0O", "5S", "il", "rn", "1|", "l|"};
    for (const char* p : pairs) EXPECT_GE(glyph_difference(p[0], p[1]), 3) << p;
}

const char* const NAMES[] = {"intro", "title", "forest", "outro"};
const int64_t STARTS[] = {0, 10000, 50000, 150000};
constexpr int TOTAL = 200000;

osd_frame frame_at(uint32_t now, int elapsed, bool paused = false) {
    return {now, elapsed, TOTAL, 1432, 60, paused, false, {NAMES, STARTS, 4}};
}

struct bands {
    std::vector<uint8_t> top = std::vector<uint8_t>(BAND_BYTES, 77);
    std::vector<uint8_t> bottom = std::vector<uint8_t>(BAND_BYTES, 77);
    bool drawn = false;
    void draw(viewer_display& d, const osd_frame& f) { drawn = draw_display(d, f, top.data(), bottom.data()); }
    int ink(const std::vector<uint8_t>& band) const { return int(std::count(band.begin(), band.end(), BAND_INK)); }
};

// What shows, and for how long: the start's details, a key's notice, the
// pause mark for as long as the pause, Tab for good; all in band colours.
TEST(Osd, EachPieceShowsForItsTime) {
    const uint32_t t0 = 5000;
    viewer_display d;
    bands b;
    b.draw(d, frame_at(t0, 0));
    EXPECT_FALSE(b.drawn);
    EXPECT_TRUE(std::all_of(b.top.begin(), b.top.end(), [](uint8_t v) { return v == BAND_CLEAR; }));
    EXPECT_TRUE(std::all_of(b.bottom.begin(), b.bottom.end(), [](uint8_t v) { return v == BAND_CLEAR; }));

    show_details(d, t0);
    b.draw(d, frame_at(t0 + FEEDBACK_MS - 1, 83000));
    EXPECT_TRUE(b.drawn);
    EXPECT_GT(b.ink(b.top), 60);
    for (const auto* band : {&b.top, &b.bottom})
        for (const uint8_t v : *band) ASSERT_LT(v, BAND_COLOURS);
    const std::vector<uint8_t> at_83s = b.top;
    b.draw(d, frame_at(t0 + FEEDBACK_MS - 1, 84000));
    EXPECT_NE(b.top, at_83s) << "the elapsed time did not show";
    b.draw(d, frame_at(t0 + FEEDBACK_MS, 84000));
    EXPECT_FALSE(b.drawn) << "the start's details outlived their time";

    show_notice(d, t0, "saved ombrolux-1432-2.png");
    b.draw(d, frame_at(t0 + 1000, 84000));
    EXPECT_TRUE(b.drawn);
    const int notice_ink = b.ink(b.top);
    EXPECT_GT(notice_ink, 100);
    b.draw(d, frame_at(t0 + FEEDBACK_MS + 1, 84000));
    EXPECT_FALSE(b.drawn);

    // Paused: the mark stays however long; a notice stands in its place meanwhile.
    b.draw(d, frame_at(t0 + 100000, 84000, true));
    EXPECT_TRUE(b.drawn);
    const std::vector<uint8_t> paused_mark = b.top;
    EXPECT_GT(b.ink(b.top), 20);
    show_notice(d, t0 + 100000, "loop forest: on");
    b.draw(d, frame_at(t0 + 100500, 84000, true));
    EXPECT_NE(b.top, paused_mark);
    b.draw(d, frame_at(t0 + 103000, 84000, true));
    EXPECT_EQ(b.top, paused_mark);

    d.pinned = true;
    b.draw(d, frame_at(t0 + 900000, 84000));
    EXPECT_TRUE(b.drawn);
    EXPECT_GT(b.ink(b.bottom), 40) << "Tab shows the position and frame rate below";
}

// The volume's bar grows with the volume.
TEST(Osd, VolumeBarFollowsTheVolume) {
    int last = -1;
    for (const int volume : {0, 30, 60, 99}) {
        viewer_display d;
        bands b;
        show_notice(d, 0, "volume", volume);
        b.draw(d, frame_at(1, 0));
        const int ink = b.ink(b.top);
        EXPECT_GT(ink, last) << volume;
        last = ink;
    }
}

TEST(Osd, TimelineColumnsAreMomentsAndShowTheScenes) {
    EXPECT_EQ(timeline_ms(SCREEN_WIDTH / 2, TOTAL), TOTAL / 2);
    const struct {
        int x;
        int64_t ms;
    } columns[] = {{-5, 0}, {TIMELINE_LEFT, 0}, {TIMELINE_RIGHT, TOTAL}, {SCREEN_WIDTH + 9, TOTAL}};
    for (const auto& c : columns) EXPECT_EQ(timeline_ms(c.x, TOTAL), c.ms) << c.x;
    for (int x = TIMELINE_LEFT; x < TIMELINE_RIGHT; ++x) EXPECT_EQ(timeline_x(timeline_ms(x, TOTAL), TOTAL), x);
    EXPECT_FALSE(in_bottom_band(SCREEN_HEIGHT - BAND_HEIGHT - 1));
    EXPECT_TRUE(in_bottom_band(SCREEN_HEIGHT - BAND_HEIGHT));
    EXPECT_TRUE(in_bottom_band(SCREEN_HEIGHT - 1));
    EXPECT_EQ(osd_scene_at({NAMES, STARTS, 4}, 49999), 1);
    EXPECT_EQ(osd_scene_at({NAMES, STARTS, 4}, 50000), 2);

    // Played up to the moment shown, each scene's start a dark column.
    viewer_display d;
    d.pinned = true;
    bands b;
    b.draw(d, frame_at(1, 60000));
    const uint8_t* row = b.bottom.data() + (TIMELINE_TOP + 1) * SCREEN_WIDTH;
    const int played_to = timeline_x(60000, TOTAL);
    for (int x = TIMELINE_LEFT; x < TIMELINE_RIGHT; ++x) {
        const bool start = x == timeline_x(10000, TOTAL) || x == timeline_x(50000, TOTAL) ||
                           x == timeline_x(150000, TOTAL);
        const uint8_t c = row[x];
        if (start)
            EXPECT_EQ(c, BAND_BACK) << x;
        else if (x < played_to)
            EXPECT_TRUE(c == BAND_PLAYED || c == BAND_PLAYED_OTHER) << x;
        else
            EXPECT_TRUE(c == BAND_TRACK || c == BAND_TRACK_OTHER) << x;
    }
    // Hovering: the pointer's column marked, its scene and time written under it.
    pointer_moved(d, 1, SCREEN_WIDTH / 2, SCREEN_HEIGHT - 5);
    const std::vector<uint8_t> before_hover = b.bottom;
    b.draw(d, frame_at(2, 60000));
    EXPECT_EQ(row[SCREEN_WIDTH / 2], BAND_POINTER);
    EXPECT_NE(b.bottom, before_hover);
    EXPECT_TRUE(pointer_visible(d, 1 + FEEDBACK_MS - 1));
    EXPECT_FALSE(pointer_visible(d, 1 + FEEDBACK_MS));
}

TEST(Osd, TextIsClippedToTheBand) {
    constexpr int GUARD = 4096;
    std::vector<uint8_t> memory(GUARD + BAND_BYTES + GUARD, 0);
    uint8_t* band = memory.data() + GUARD;
    const struct {
        int x, y;
    } places[] = {{-20, 5}, {300, 5}, {10, -8}, {10, 15}, {-3, -3}, {315, 17}};
    for (const auto& p : places) draw_status_text(band, p.x, p.y, "W@#M\x7f\xe9", 1);
    EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + GUARD, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(memory.end() - GUARD, memory.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_GT(std::count(band, band + BAND_BYTES, uint8_t(1)), 0);
    // Characters outside printable ASCII show as a question mark.
    std::vector<uint8_t> odd(BAND_BYTES, 0), question(BAND_BYTES, 0);
    draw_status_text(odd.data(), 0, 4, "\x01\xff", 1);
    draw_status_text(question.data(), 0, 4, "??", 1);
    EXPECT_EQ(odd, question);
    EXPECT_EQ(draw_status_text(odd.data(), 10, 4, "abc", 1), 10 + 3 * CELL_W);
}

// A paused screen is presented again only when its bands change, and sleeps
// until the display's next timer: so that timer must name exactly the moment
// the bands next change by themselves, with every piece on at once.
TEST(Osd, DisplayTimerIsWhenTheBandsNextChange) {
    const uint32_t t0 = 7000;
    viewer_display d;
    EXPECT_EQ(display_timer_ms(d, t0), NO_DISPLAY_TIMER);
    show_details(d, t0);
    show_notice(d, t0 + 700, "volume 40", 40);
    pointer_moved(d, t0 + 1300, SCREEN_WIDTH / 2, SCREEN_HEIGHT - 4);
    uint32_t now = t0 + 100;
    std::vector<uint32_t> changes;
    for (uint32_t wait; (wait = display_timer_ms(d, now)) != NO_DISPLAY_TIMER; now += wait) {
        ASSERT_GT(wait, 0u);
        ASSERT_LT(changes.size(), 5u) << "the timer never runs out";
        bands first, last, after;
        first.draw(d, frame_at(now, 84000, true));
        last.draw(d, frame_at(now + wait - 1, 84000, true));
        after.draw(d, frame_at(now + wait, 84000, true));
        EXPECT_EQ(first.top, last.top) << "at +" << now - t0;
        EXPECT_EQ(first.bottom, last.bottom) << "at +" << now - t0;
        EXPECT_TRUE(first.top != after.top || first.bottom != after.bottom) << "at +" << now + wait - t0;
        changes.push_back(now + wait - t0);
    }
    EXPECT_EQ(changes, (std::vector<uint32_t>{FEEDBACK_MS, 700 + FEEDBACK_MS, 1300 + FEEDBACK_MS}));
}

// The console has only the picture's palette for its bands: each band colour
// is drawn with the entry nearest its light, so the back is the darkest
// entry, the text nearly the lightest, the timeline's shades in between, in
// any palette; a palette of one colour leaves nothing to choose.
TEST(ConsoleBands, EachColourTakesTheEntryNearestItsLight) {
    struct palette_case {
        const char* name;
        uint8_t (*entry)(int i, int channel);
    };
    const palette_case palettes[] = {
        {"grey", [](int i, int) { return uint8_t(i); }},
        {"reversed grey", [](int i, int) { return uint8_t(255 - i); }},
        {"red", [](int i, int c) { return uint8_t(c == 0 ? i : i / 4); }},
        {"dim sepia", [](int i, int c) { return uint8_t((i / 2) * (3 - c) / 3 + 20); }},
        {"black", [](int, int) { return uint8_t(0); }},
        {"white", [](int, int) { return uint8_t(255); }},
    };
    constexpr int COLOURS = BAND_COLOURS - 1;  // BAND_CLEAR is entry 0 itself
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.name);
        uint8_t palette[PALETTE_BYTES];
        for (int i = 0; i < PALETTE_ENTRIES; ++i)
            for (int c = 0; c < 3; ++c) palette[3 * i + c] = p.entry(i, c);
        uint8_t entries[COLOURS];
        match_by_light(palette, BAND_RGB + 3, COLOURS, entries);
        const auto light = [&](int band) {
            const uint8_t* c = palette + 3 * entries[band - 1];
            return 299 * c[0] + 587 * c[1] + 114 * c[2];
        };
        int darkest = INT32_MAX, lightest = 0;
        for (int i = 0; i < PALETTE_ENTRIES; ++i) {
            const int l = 299 * palette[3 * i] + 587 * palette[3 * i + 1] + 114 * palette[3 * i + 2];
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
        if (darkest == lightest) {
            for (const uint8_t e : entries) EXPECT_EQ(e, 0);
            continue;
        }
        EXPECT_EQ(light(BAND_BACK), darkest);
        EXPECT_EQ(light(BAND_POINTER), lightest);
        EXPECT_GE(light(BAND_INK) - darkest, (lightest - darkest) * 9 / 10);
        EXPECT_LT(light(BAND_BACK), light(BAND_TRACK));
        EXPECT_LT(light(BAND_TRACK_OTHER), light(BAND_PLAYED));
        EXPECT_LT(light(BAND_PLAYED_OTHER), light(BAND_INK));
    }
}

}  // namespace
