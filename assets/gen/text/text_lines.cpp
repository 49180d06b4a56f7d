// The words of the demo's glowing text lines and how each is fitted into its
// 320×24 strip so that the schedule's placement and the blur keep it on screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets/catalogue.h"
#include "assets/gen/text/text_items.h"

namespace {

constexpr int LINE_COUNT = int(TEXT_LINE_COUNT);
constexpr int LINE_WIDTH = int(TEXT_LINE_WIDTH);
constexpr int LINE_HEIGHT = int(TEXT_LINE_HEIGHT);
constexpr int INK_LAST_ROW = 21;      // glyphs keep to rows 0..21

// Where a line is drawn: text column t lands on buffer column x + 32 + t (the
// blend starts at the blur's left margin), and a strength-32 box spreads ink
// 16 columns left and 15 right. Every lit pixel must stay in columns 4..307.
constexpr int BLUR_MARGIN = 32;
constexpr int BLUR_SPILL_LEFT = 16;
constexpr int BLUR_SPILL_RIGHT = 15;
constexpr int FIRST_LIT_COLUMN = 4;
constexpr int LAST_LIT_COLUMN = 307;
constexpr int last_ink_column(int x) { return LAST_LIT_COLUMN - BLUR_SPILL_RIGHT - BLUR_MARGIN - x; }
// The ink width that puts the line's middle on the buffer's middle column.
constexpr int centred_width(int x) { return LINE_WIDTH - 2 * (x + BLUR_MARGIN); }

enum class style { roman, italic, blackletter };

struct style_metrics {
    double nominal_size;  // pixels per em
    double smallest_size;
    double largest_size;
    int baseline;         // row of the strip the text stands on
    double embolden;      // extra stroke weight in pixels
};

constexpr style_metrics metrics_of(style s) {
    switch (s) {
    case style::roman: return {18, 15, 20, 16, 0.4};
    case style::italic: return {18, 15, 20, 16, 0.4};
    case style::blackletter: return {22, 16, 26, 17, 0};
    }
    return {};
}

constexpr int NOT_SHOWN = 1000;  // a line no cue draws; it only has to fit the strip

struct line_text {
    const char* words;
    style face;
    int shown_at_x;  // the x its cues pass to the text drawing
    bool centred;    // sized so that it sits in the middle of the screen
};

// The demo's voice, in the order of the line numbers the cues use.
const line_text lines[LINE_COUNT] = {
    // Over the opening strip, before the title.
    {"Ombrolux", style::blackletter, 95, true},
    {"requiem for light", style::italic, 70, true},
    {"cut in shadow and stone", style::italic, 50, true},
    // At the foot of the forest, one after another.
    {"Bare branches write upon a white sky", style::roman, -8, false},
    {"a script no winter ever washed away.", style::roman, -8, false},
    {"Every tree is a crack in the light,", style::roman, -8, false},
    {"and every crack a door into the dark.", style::roman, -8, false},
    // Over the crawling things.
    {"In the dark, small things crawl;", style::italic, 20, true},
    {"they feed on the forgotten,", style::italic, 40, true},
    {"and nothing is wasted.", style::italic, 52, true},
    {"The candle gutters; the wall remains.", style::roman, NOT_SHOWN, false},
    // Stacked down the gargoyle scene, twice over.
    {"Stone", style::blackletter, -8, false},
    {"remembers", style::blackletter, -8, false},
    {"what flesh", style::blackletter, -8, false},
    {"forgets", style::blackletter, -8, false},
    {"Rain", style::blackletter, NOT_SHOWN, false},
    {"wears", style::blackletter, NOT_SHOWN, false},
    {"the saints", style::blackletter, NOT_SHOWN, false},
    {"away", style::blackletter, NOT_SHOWN, false},
    // Over the skulls.
    {"All that was bright returns to bone.", style::roman, -8, false},
    {"The light leaves the eyes first.", style::roman, -8, false},
    {"As you are, so once were we;", style::italic, -8, false},
    {"as we are, so shall you be.", style::italic, -8, false},
    // The outro, the cathedral's crown and the end.
    {"What light has built, the shadow keeps.", style::italic, -12, true},
    {"Lux aeterna", style::blackletter, 92, true},
    {"Finis", style::blackletter, 108, true},
};

const typeface_ptr& face_of(const text_faces& faces, style s) {
    switch (s) {
    case style::roman: return faces.roman;
    case style::italic: return faces.italic;
    case style::blackletter: return faces.blackletter;
    }
    return faces.roman;
}

// The size at which the line is set: the nominal size, or for a centred line
// the size whose ink comes closest to the centred width; in either case no
// larger than the widest allowed ink and the strip's rows permit. Sizes step by
// 1/8 pixel, exact in binary, so the search gives the same size everywhere.
constexpr double SIZE_STEP = 0.125;

set_text fit_line(const line_text& line, const text_faces& faces) {
    if (line.shown_at_x != NOT_SHOWN && line.shown_at_x + BLUR_MARGIN - BLUR_SPILL_LEFT < FIRST_LIT_COLUMN) {
        std::fprintf(stderr, "ombrolux-gen-text: \"%s\" is shown too far left\n", line.words);
        std::exit(1);
    }
    const style_metrics m = metrics_of(line.face);
    const typeface_ptr& face = face_of(faces, line.face);
    const int widest = line.shown_at_x == NOT_SHOWN ? LINE_WIDTH
                                                    : std::min(LINE_WIDTH, last_ink_column(line.shown_at_x) + 1);
    const int wanted = line.centred ? std::min(widest, centred_width(line.shown_at_x)) : widest;

    set_text best;
    double best_size = 0;
    for (double size = m.smallest_size; size <= m.largest_size; size += SIZE_STEP) {
        set_text t = typeset(face, line.words, size, m.embolden);
        const int top = m.baseline - t.baseline;
        if (t.ink.width > widest || top < 0 || top + t.ink.height - 1 > INK_LAST_ROW) break;
        const bool closer = line.centred ? std::abs(t.ink.width - wanted) <= std::abs(best.ink.width - wanted)
                                         : size <= m.nominal_size;
        if (best_size == 0 || closer) best = std::move(t), best_size = size;
    }
    if (best_size == 0) {
        std::fprintf(stderr, "ombrolux-gen-text: \"%s\" does not fit in %d columns and rows 0..%d\n", line.words,
                     widest, INK_LAST_ROW);
        std::exit(1);
    }
    return best;
}

}  // namespace

bytes build_text_lines(const text_faces& faces) {
    bytes out(TEXT_LINES_BYTES);  // the trailing bytes stay zero
    for (int n = 0; n < LINE_COUNT; ++n) {
        const set_text t = fit_line(lines[n], faces);
        const int top = metrics_of(lines[n].face).baseline - t.baseline;
        grey_image strip{LINE_WIDTH, LINE_HEIGHT, bytes(size_t(LINE_WIDTH) * LINE_HEIGHT)};
        add_image(strip, t.ink, 0, top, 255);  // glyphs start at column 0
        std::copy(strip.pixels.begin(), strip.pixels.end(), out.begin() + ptrdiff_t(n * TEXT_LINE_BYTES));
    }
    return out;
}
