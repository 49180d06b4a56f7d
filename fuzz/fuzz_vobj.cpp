// Fuzz target: a packed vector object from outside bytes, then drawn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/screen.h"
#include "fuzz/fuzz_draw.h"
#include "vector/vector_object.h"

namespace {

// Stored coordinates are signed 16-bit values times 4 in 16.16 units.
constexpr int32_t PACKED_COORD_LIMIT = 32768 * 4;

void check_object(const vector_object& object) {
    if (object.colour_count < 0 || object.colour_count > VOBJ_MAX_COLOURS || object.colours[0] != 0) std::abort();
    for (const vector_prim* prim = object.prims; prim; prim = prim->next) {
        if (prim->flags != PRIM_FILLED || prim->tri_count < 0) std::abort();
        for (int32_t i = 0; i < 6 * prim->tri_count; ++i)
            if (prim->tris[i] < -PACKED_COORD_LIMIT || prim->tris[i] >= PACKED_COORD_LIMIT) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* error = nullptr;
    const vector_object* object = vobj_from_bytes(data, size, &error);
    fuzz_check_and_draw(object, error, check_object);
    return 0;
}
