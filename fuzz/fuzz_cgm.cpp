// Fuzz target: a clear-text CGM drawing from outside bytes, then drawn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "fuzz/fuzz_draw.h"
#include "vector/cgm.h"
#include "vector/vector_object.h"

namespace {

// Points are centred and scaled into about ±1 unit; integer rounding of the
// centre and half-size can push an extreme point a little further.
constexpr int32_t CGM_COORD_LIMIT = 4 * 65536;
constexpr int32_t RECT_POINTS = 5;

bool colour_ok(int32_t c) { return c >= 0 && c <= VOBJ_MAX_COLOURS; }
bool coord_ok(int32_t v) { return v >= -CGM_COORD_LIMIT && v <= CGM_COORD_LIMIT; }

void check_object(const vector_object& object) {
    if (object.colour_count < 0 || object.colour_count > VOBJ_MAX_COLOURS || object.colours[0] != 0) std::abort();
    for (const vector_prim* prim = object.prims; prim; prim = prim->next) {
        if (!colour_ok(prim->fill_colour) || !colour_ok(prim->line_colour)) std::abort();
        if (prim->point_count < 0 || prim->point_count > std::max(CGM_MAX_POINTS, RECT_POINTS)) std::abort();
        if (prim->line_width < 0 || prim->line_width > 255) std::abort();
        for (int32_t i = 0; i < 2 * prim->point_count; ++i)
            if (!coord_ok(prim->points[i])) std::abort();
        if (!(prim->flags & PRIM_FILLED)) continue;
        if (prim->tri_count < 0 || prim->tri_count > std::max(prim->point_count - 2, 0)) std::abort();
        for (int32_t i = 0; i < 6 * prim->tri_count; ++i)
            if (!coord_ok(prim->tris[i])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The colour map carries over between drawings; each input starts afresh.
    std::fill(std::begin(cgm_colour_map), std::end(cgm_colour_map), 0);
    const char* error = nullptr;
    const vector_object* object = vobj_from_cgm_bytes(data, size, &error);
    fuzz_check_and_draw(object, error, check_object);
    return 0;
}
