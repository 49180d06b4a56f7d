// Everything the halftone dot screen draws happens here, with its dot table.
#include "effects/halftone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
void add_saturate_row(uint8_t* p, const uint8_t* add) {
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
// Where there are no vectors: each row's first and last column that adds
// anything (first > last where none does).
struct row_span {
    int8_t first, last;
};
row_span dot_spans[LEVELS][DOT_SIDE];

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
            row_span& span = dot_spans[h][i];
            span = {DOT_SIDE, -1};
            for (int j = 0; j < DOT_SIDE; ++j)
                if (dot_rows[h][i][j] != 0) span.first = int8_t(std::min<int>(span.first, j)), span.last = int8_t(j);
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
    const int width = picture_width, height = picture_height;
    int32_t size[LEVELS];
    build_sizes(step, size);

    for (int y = 0, grid_row = 0; y < height; y += GRID_ROW_STEP, ++grid_row) {
        const int first_x = grid_row % 2 == 0 ? 0 : GRID_STAGGER;
        const bool rows_inside = y >= DOT_CENTRE && y + DOT_CENTRE < height;
        for (int x = first_x; x < width; x += GRID_COLUMN_STEP) {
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
            if (h <= EMPTY_DOT_SIZE) continue;
            if (rows_inside && x >= DOT_CENTRE && x + DOT_CENTRE + 1 < width) {
                // Eight bytes per stencil row: x − 3 .. x + 4, the last unchanged.
                uint8_t* p = dest + (y - DOT_CENTRE) * width + x - DOT_CENTRE;
                if constexpr (!SATURATING_ADD_IN_VECTORS) {
                    // Without vectors an eight-byte vector is eight bytes' work:
                    // only the bytes the stencil's row adds to.
                    // Straight-line code by the row's length, no loop.
                    const auto light = [](uint8_t& pixel, uint8_t add) {
                        const unsigned lit = unsigned(pixel) + add;
                        pixel = uint8_t(lit > WHITE ? WHITE : lit);
                    };
                    static_assert(DOT_SIDE == 7, "one case per length");
                    for (int i = 0; i < DOT_SIDE; ++i, p += width) {
                        const row_span span = dot_spans[h][i];
                        uint8_t* q = p + span.first;
                        const uint8_t* add = dot_rows[h][i] + span.first;
                        switch (span.last - span.first) {
                        case 6: light(q[6], add[6]); [[fallthrough]];
                        case 5: light(q[5], add[5]); [[fallthrough]];
                        case 4: light(q[4], add[4]); [[fallthrough]];
                        case 3: light(q[3], add[3]); [[fallthrough]];
                        case 2: light(q[2], add[2]); [[fallthrough]];
                        case 1: light(q[1], add[1]); [[fallthrough]];
                        case 0: light(q[0], add[0]); break;
                        default: break;  // the row adds nothing
                        }
                    }
                    continue;
                }
                for (int i = 0; i < DOT_SIDE; ++i, p += width) add_saturate_row(p, dot_rows[h][i]);
            } else {
                for (int i = 0; i < DOT_SIDE; ++i)
                    for (int j = 0; j < DOT_SIDE; ++j) {
                        const int py = y + i - DOT_CENTRE, px = x + j - DOT_CENTRE;
                        if (py < 0 || py >= height || px < 0 || px >= width) continue;
                        uint8_t& p = dest[py * width + px];
                        p = uint8_t(std::min<int32_t>(p + dot_rows[h][i][j], WHITE));
                    }
            }
        }
    }
}
