// The three credit overlays: the role in blackletter over a fading rule and a
// line of italic, composed inside the area the portrait scene leaves them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets/catalogue.h"
#include "assets/gen/text/text_items.h"

namespace {

// Everything lit stays inside this box.
constexpr int CONTENT_LEFT = 4, CONTENT_RIGHT = 187;
constexpr int CONTENT_TOP = 11, CONTENT_BOTTOM = 115;
constexpr int CONTENT_MIDDLE = (CONTENT_LEFT + CONTENT_RIGHT + 1) / 2;

// The overlays are added onto a portrait; 31 grey levels (steps of 8 up to
// 248) keep them soft and leave the portrait's highlights some room.
constexpr int GREY_STEP = 8;
constexpr int GREY_LEVELS = 31;

constexpr double ROLE_SIZE = 46;
constexpr int ROLE_BASELINE = 62;
constexpr int RULE_ROW = 74;
constexpr int RULE_HALF_LENGTH = 70;
constexpr double MOTTO_SIZE = 17;
constexpr double MOTTO_EMBOLDEN = 0.4;
constexpr int MOTTO_BASELINE = 96;

constexpr int ROLE_INTENSITY = 255;
constexpr int RULE_INTENSITY = 150;
constexpr int MOTTO_INTENSITY = 200;

struct credit {
    const char* role;
    const char* motto;
};

const credit credits[OVERLAY_COUNT] = {
    {"Code", "shadows cast in fixed point"},
    {"Pictures", "light gathered from stone"},
    {"Music", "four voices in the dark"},
};

void place_centred(grey_image& overlay, const set_text& t, int baseline, int intensity) {
    const int left = CONTENT_MIDDLE - t.ink.width / 2;
    const int top = baseline - t.baseline;
    if (left < CONTENT_LEFT || left + t.ink.width - 1 > CONTENT_RIGHT || top < CONTENT_TOP ||
        top + t.ink.height - 1 > CONTENT_BOTTOM) {
        std::fprintf(stderr, "ombrolux-gen-text: a credit does not fit its overlay\n");
        std::exit(1);
    }
    add_image(overlay, t.ink, left, top, intensity);
}

// A one-pixel rule that fades out towards both ends along a parabola, in
// integers so that every machine draws the same bytes.
void draw_rule(grey_image& overlay) {
    constexpr int reach = RULE_HALF_LENGTH + 1;
    for (int d = -RULE_HALF_LENGTH; d <= RULE_HALF_LENGTH; ++d) {
        const int v = RULE_INTENSITY * (reach * reach - d * d) / (reach * reach);
        uint8_t& p = overlay.pixels[RULE_ROW * OVERLAY_WIDTH + size_t(CONTENT_MIDDLE + d)];
        p = uint8_t(std::min(255, p + v));
    }
}

uint8_t to_grey_level(uint8_t v) {
    const int level = (v * GREY_LEVELS + 127) / 255;  // 0..31
    return uint8_t(level * GREY_STEP);
}

}  // namespace

bytes build_credit_overlays(const text_faces& faces) {
    bytes out;
    out.reserve(CREDIT_OVERLAYS_BYTES);
    for (const credit& c : credits) {
        grey_image overlay{int(OVERLAY_WIDTH), int(OVERLAY_HEIGHT), bytes(OVERLAY_BYTES)};
        place_centred(overlay, typeset(faces.blackletter, c.role, ROLE_SIZE), ROLE_BASELINE, ROLE_INTENSITY);
        draw_rule(overlay);
        const set_text motto = typeset(faces.italic, c.motto, MOTTO_SIZE, MOTTO_EMBOLDEN);
        place_centred(overlay, motto, MOTTO_BASELINE, MOTTO_INTENSITY);
        for (uint8_t v : overlay.pixels) out.push_back(to_grey_level(v));
    }
    return out;
}
