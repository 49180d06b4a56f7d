// Everything the halftone dot screen draws happens here, with its dot table.
#include "effects/halftone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/screen.h"
#include "effects/saturating_add.h"

int32_t dot_table[DOT_CELLS];

namespace {

int picture_width = 0;   // recorded by halftone_init; 0 draws nothing
int picture_height = 0;

constexpr int DOT_CENTRE = DOT_SIDE / 2;
constexpr double DOT_RADIUS = 3.5;
constexpr int GRID_ROW_STEP = 5;
constexpr int GRID_COLUMN_STEP = 6;
constexpr int GRID_STAGGER = 3;       // every second grid row starts half a step in
constexpr int SAMPLE_OFFSET = 3;      // the level averages (y, x) with pixels 3 up and 3 left
constexpr int LEVELS = 256;
constexpr int32_t MAX_SIZE = 255;
constexpr int32_t EMPTY_DOT_SIZE = 3; // sizes up to this draw no dot at all
constexpr int RING_WIDTH = 85;
constexpr int32_t RING_TOP = 256;     // ring falloff R[k] = (85·256 − 256·k) / 85
constexpr int32_t CORE_ADD = 256;     // adding this saturates: the core is white
constexpr int32_t WHITE = 255;

// Falloff by (T − h): core below 0, the ring over 0..84, nothing beyond. Index
// (T − h) + FALLOFF_BIAS, with h at least 4 on any drawn dot and T below
// DOT_T_LIMIT ((3.5 + 0.25) / 3 · 256 = 320 at the disc's edge).
constexpr int DOT_T_LIMIT = 321;
constexpr int FALLOFF_BIAS = MAX_SIZE;
constexpr int FALLOFF_ENTRIES = FALLOFF_BIAS + DOT_T_LIMIT;

constexpr int ROW_BYTES = 8;  // a stencil row and one byte that always adds 0
// Adds eight stencil bytes to eight picture bytes, each saturating at 255, in
// one vector of the compiler's (SSE2, NEON): d + a saturated is
// min(d, 255 − a) + a, which no lane can carry out of (a minimum and an add).
using bytes8 = uint8_t __attribute__((vector_size(ROW_BYTES)));
// The picture's rows are read and written through this: any address, any type.
using unaligned_bytes8 = uint8_t __attribute__((vector_size(ROW_BYTES), aligned(1), may_alias));
// Used only where the saturating add runs in vectors.
[[maybe_unused]] void add_saturate_row(uint8_t* p, const uint8_t* add) {
    const bytes8 d = *reinterpret_cast<const unaligned_bytes8*>(p);
    const bytes8 a = *reinterpret_cast<const unaligned_bytes8*>(add);
    const bytes8 room = ~a;  // 255 − a
    *reinterpret_cast<unaligned_bytes8*>(p) = (d < room ? d : room) + a;
}

// Falloff by T − h: the same for every gain, so made once.
struct falloff_lookup {
    int32_t value[FALLOFF_ENTRIES];
};
constexpr falloff_lookup falloff = [] {
    falloff_lookup table{};
    for (int k = 0; k < FALLOFF_ENTRIES; ++k) {
        const int d = k - FALLOFF_BIAS;
        table.value[k] = d < 0 ? CORE_ADD : d < RING_WIDTH ? (RING_WIDTH * RING_TOP - RING_TOP * d) / RING_WIDTH : 0;
    }
    return table;
}();

// Each drawn dot size's stencil as seven rows of eight byte additions (the
// eighth always 0): it depends on the size alone, so halftone_init makes them.
uint8_t dot_rows[LEVELS][DOT_SIDE][ROW_BYTES];

// Where there are no vectors, a dot inside the picture is drawn shell by
// shell: the cells at one distance from the centre (the same T) all add the
// same. The shells in order of distance, by squared distance; as the falloff
// only falls with distance, a size makes its first shells white, adds less
// than 255 on the next few and nothing beyond.
constexpr int DOT_SHELLS = 8;
constexpr int SHELL_SQUARES[DOT_SHELLS] = {0, 1, 2, 4, 5, 8, 9, 10};
constexpr int MAX_SHELL_CELLS = 8;
struct shell_cells {
    int count = 0;
    int row[MAX_SHELL_CELLS] = {}, column[MAX_SHELL_CELLS] = {};  // from the centre
};
struct stencil_shells {
    shell_cells shell[DOT_SHELLS];
    int cells = 0;     // in all shells
    int in_disc = 0;   // stencil cells no further than DOT_RADIUS
};
constexpr stencil_shells shells = [] {
    stencil_shells s{};
    for (int i = -DOT_CENTRE; i <= DOT_CENTRE; ++i)
        for (int j = -DOT_CENTRE; j <= DOT_CENTRE; ++j) {
            const int square = i * i + j * j;
            if (4 * square <= DOT_SIDE * DOT_SIDE) ++s.in_disc;  // square ≤ 3.5²
            for (int k = 0; k < DOT_SHELLS; ++k)
                if (SHELL_SQUARES[k] == square) {
                    shell_cells& c = s.shell[k];
                    c.row[c.count] = i, c.column[c.count] = j, ++c.count, ++s.cells;
                }
        }
    return s;
}();
static_assert(2 * DOT_RADIUS == DOT_SIDE && shells.cells == shells.in_disc, "every cell of the disc in one shell");

// What a size does shell by shell: shells [0, white) become white, shells
// [white, lit) add add[k], the rest nothing.
struct dot_shells {
    uint8_t white, lit;
    uint8_t add[DOT_SHELLS];
};
dot_shells shells_by_size[LEVELS];

// min(v, 255) for any pixel plus add: a ring cell is a load, a look-up and a store.
struct clamp_lookup {
    uint8_t value[2 * WHITE + 1];
};
constexpr clamp_lookup clamped = [] {
    clamp_lookup table{};
    for (int v = 0; v <= 2 * WHITE; ++v) table.value[v] = uint8_t(std::min(v, int(WHITE)));
    return table;
}();

// The cells of shell K of a dot centred at c in rows of Width bytes: offsets
// known when compiling, so each white cell is one store.
template <int Width, int K, size_t... I>
void whiten_shell(uint8_t* c, std::index_sequence<I...>) {
    ((c[shells.shell[K].row[I] * Width + shells.shell[K].column[I]] = WHITE), ...);
}
template <int Width, int K, size_t... I>
void light_shell(uint8_t* c, const uint8_t* plus_add, std::index_sequence<I...>) {
    const auto light = [plus_add](uint8_t& pixel) { pixel = plus_add[pixel]; };
    (light(c[shells.shell[K].row[I] * Width + shells.shell[K].column[I]]), ...);
}
template <int Width, int K>
void whiten(uint8_t* c) {
    whiten_shell<Width, K>(c, std::make_index_sequence<shells.shell[K].count>{});
}
template <int Width, int K>
void light(uint8_t* c, const dot_shells& dot) {
    light_shell<Width, K>(c, clamped.value + dot.add[K], std::make_index_sequence<shells.shell[K].count>{});
}

template <int Width>
void draw_dot_by_shells(uint8_t* c, const dot_shells& dot) {
    static_assert(DOT_SHELLS == 8, "one case per shell");
    switch (dot.white) {
    case 8: whiten<Width, 7>(c); [[fallthrough]];
    case 7: whiten<Width, 6>(c); [[fallthrough]];
    case 6: whiten<Width, 5>(c); [[fallthrough]];
    case 5: whiten<Width, 4>(c); [[fallthrough]];
    case 4: whiten<Width, 3>(c); [[fallthrough]];
    case 3: whiten<Width, 2>(c); [[fallthrough]];
    case 2: whiten<Width, 1>(c); [[fallthrough]];
    case 1: whiten<Width, 0>(c); [[fallthrough]];
    default: break;
    }
    if (dot.lit <= dot.white) return;
    // The shells after the white ones, up to the last lit.
    const int lit = dot.lit;
    switch (dot.white) {
    case 0: light<Width, 0>(c, dot); if (lit == 1) break; [[fallthrough]];
    case 1: light<Width, 1>(c, dot); if (lit == 2) break; [[fallthrough]];
    case 2: light<Width, 2>(c, dot); if (lit == 3) break; [[fallthrough]];
    case 3: light<Width, 3>(c, dot); if (lit == 4) break; [[fallthrough]];
    case 4: light<Width, 4>(c, dot); if (lit == 5) break; [[fallthrough]];
    case 5: light<Width, 5>(c, dot); if (lit == 6) break; [[fallthrough]];
    case 6: light<Width, 6>(c, dot); if (lit == 7) break; [[fallthrough]];
    default: light<Width, 7>(c, dot); break;
    }
}

void build_dot_rows() {
    for (int h = EMPTY_DOT_SIZE + 1; h < LEVELS; ++h) {
        const int32_t* add = falloff.value + FALLOFF_BIAS - h;
        for (int i = 0; i < DOT_SIDE; ++i) {
            for (int j = 0; j < DOT_SIDE; ++j) {
                const int32_t t = dot_table[DOT_SIDE * i + j];
                // Adding 255 saturates just as adding 256 would.
                dot_rows[h][i][j] = t == DOT_OUTSIDE ? 0 : uint8_t(std::min(add[t], WHITE));
            }
            dot_rows[h][i][DOT_SIDE] = 0;
        }
        // The cells of a shell are at one distance, so any of them tells its
        // add. White: the leading shells that add 255; lit: up to the last
        // that adds anything (adding 255 or 0 there would still be right).
        dot_shells& dot = shells_by_size[h];
        dot.white = dot.lit = 0;
        for (int k = 0; k < DOT_SHELLS; ++k) {
            const uint8_t a = dot_rows[h][DOT_CENTRE + shells.shell[k].row[0]][DOT_CENTRE + shells.shell[k].column[0]];
            dot.add[k] = a;
            if (a == WHITE && dot.white == k) dot.white = uint8_t(k + 1);
            if (a != 0) dot.lit = uint8_t(k + 1);
        }
    }
}

// The size curve S(k) = min(255, k · step / 255), by whole and remainder
// steps instead of a division per level (the remainder carries at most once).
void build_sizes(int step, int32_t* size) {
    if (step < 0) {
        for (int k = 0; k < LEVELS; ++k) size[k] = int32_t(std::min<int64_t>(MAX_SIZE, int64_t(k) * step / MAX_SIZE));
        return;
    }
    const int64_t whole = step / MAX_SIZE;
    const int32_t part = step % MAX_SIZE;
    int64_t quotient = 0;
    int32_t remainder = 0;
    for (int k = 0; k < LEVELS; ++k) {
        size[k] = int32_t(std::min<int64_t>(MAX_SIZE, quotient));
        quotient += whole;
        remainder += part;
        if (remainder >= MAX_SIZE) {
            remainder -= MAX_SIZE;
            ++quotient;
        }
    }
}

}  // namespace

void halftone_init(int width, int height) {
    picture_width = std::max(width, 0);
    picture_height = std::max(height, 0);
    for (int i = 0; i < DOT_SIDE; ++i)
        for (int j = 0; j < DOT_SIDE; ++j) {
            const double d = std::sqrt(double((i - DOT_CENTRE) * (i - DOT_CENTRE) + (j - DOT_CENTRE) * (j - DOT_CENTRE)));
            dot_table[DOT_SIDE * i + j] = d <= DOT_RADIUS ? int32_t((d + 0.25) * (1.0 / 3.0) * 256.0) : DOT_OUTSIDE;
        }
    build_dot_rows();
}

void draw_halftone(uint8_t* dest, const uint8_t* src, int step) {
    draw_halftone(dest, src, step, {0, picture_height, 0, picture_width});
}

void draw_halftone(uint8_t* dest, const uint8_t* src, int step, halftone_window shown) {
    const int width = picture_width, height = picture_height;
    int32_t size[LEVELS];
    build_sizes(step, size);

    const auto draw_dot = [&](int x, int y) {
        // Level: the mean of (y, x) and those of its three upper-left
        // neighbours at distance 3 that lie inside the picture.
        const uint8_t* s = src + y * width + x;
        uint32_t sum = s[0], count = 1;
        if (x >= SAMPLE_OFFSET) sum += s[-SAMPLE_OFFSET], ++count;
        if (y >= SAMPLE_OFFSET) {
            sum += s[-SAMPLE_OFFSET * width], ++count;
            if (x >= SAMPLE_OFFSET) sum += s[-SAMPLE_OFFSET * width - SAMPLE_OFFSET], ++count;
        }
        const int32_t h = size[count == 4 ? sum >> 2 : sum / count];
        if (h <= EMPTY_DOT_SIZE) return;
        if constexpr (SATURATING_ADD_IN_VECTORS) {
            if (y >= DOT_CENTRE && y + DOT_CENTRE < height && x >= DOT_CENTRE && x + DOT_CENTRE + 1 < width) {
                // Eight bytes per stencil row: x − 3 .. x + 4, the last unchanged.
                uint8_t* p = dest + (y - DOT_CENTRE) * width + x - DOT_CENTRE;
                for (int i = 0; i < DOT_SIDE; ++i, p += width) add_saturate_row(p, dot_rows[h][i]);
                return;
            }
        }
        // At the picture's edges (or, without vectors, in a picture of
        // another width): the stencil's rows and columns inside the picture.
        const int first_i = std::max(0, DOT_CENTRE - y), end_i = std::min(DOT_SIDE, height - y + DOT_CENTRE);
        const int first_j = std::max(0, DOT_CENTRE - x), end_j = std::min(DOT_SIDE, width - x + DOT_CENTRE);
        for (int i = first_i; i < end_i; ++i) {
            uint8_t* p = dest + (y + i - DOT_CENTRE) * width + x - DOT_CENTRE;
            for (int j = first_j; j < end_j; ++j) p[j] = uint8_t(std::min<int32_t>(p[j] + dot_rows[h][i][j], WHITE));
        }
    };

    // Without vectors, the dots wholly inside a picture of the demo's width
    // go shell by shell, found by their level directly (none up to size 3).
    constexpr int W = PICTURE_WIDTH;
    const bool by_shells = !SATURATING_ADD_IN_VECTORS && width == W;
    const dot_shells* dot_at_level[LEVELS];
    if (by_shells)
        for (int k = 0; k < LEVELS; ++k) dot_at_level[k] = size[k] > EMPTY_DOT_SIZE ? &shells_by_size[size[k]] : nullptr;
    static_assert(SAMPLE_OFFSET <= DOT_CENTRE, "a dot inside the picture has all four samples");

    // The dots whose stencil reaches into the window: centres up to
    // DOT_CENTRE outside it.
    const int first_y = std::max(0, shown.top - DOT_CENTRE), end_y = std::min(height, shown.bottom + DOT_CENTRE);
    const int first_x = std::max(0, shown.left - DOT_CENTRE), end_x = std::min(width, shown.right + DOT_CENTRE);
    const auto first_at_least = [](int start, int spacing, int least) {
        return least <= start ? start : start + (least - start + spacing - 1) / spacing * spacing;
    };
    for (int y = first_at_least(0, GRID_ROW_STEP, first_y); y < end_y; y += GRID_ROW_STEP) {
        int x = first_at_least(y / GRID_ROW_STEP % 2 == 0 ? 0 : GRID_STAGGER, GRID_COLUMN_STEP, first_x);
        if (by_shells && y >= DOT_CENTRE && y + DOT_CENTRE < height) {
            for (; x < DOT_CENTRE && x < end_x; x += GRID_COLUMN_STEP) draw_dot(x, y);
            const uint8_t* s = src + y * W + x;
            uint8_t* c = dest + y * W + x;
            for (const int end_inside = std::min(end_x, W - DOT_CENTRE); x < end_inside;
                 x += GRID_COLUMN_STEP, s += GRID_COLUMN_STEP, c += GRID_COLUMN_STEP) {
                const uint32_t level = (s[0] + s[-SAMPLE_OFFSET] + s[-SAMPLE_OFFSET * W] + s[-SAMPLE_OFFSET * W - SAMPLE_OFFSET]) >> 2;
                if (const dot_shells* dot = dot_at_level[level]) draw_dot_by_shells<W>(c, *dot);
            }
        }
        for (; x < end_x; x += GRID_COLUMN_STEP) draw_dot(x, y);
    }
}
