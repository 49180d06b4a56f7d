// The placements the vector fuzz targets draw their objects at.
#include "fuzz/fuzz_draw.h"

#include <cstdint>
#include <cstdlib>

#include "core/fixed.h"
#include "core/screen.h"
#include "vector/raster.h"

namespace {

constexpr int32_t COS_30 = 3547;  // 4096 = 1.0
constexpr int32_t SIN_30 = 2048;

// scale: pixels per object unit; tx, ty: quarter pixels from the centre.
constexpr xform_parameters PLACEMENTS[] = {
    {40, 0, 0, FX12_ONE, 0, 0, FX12_ONE},
    {100, -400, 0, COS_30, -SIN_30, SIN_30, COS_30},
};

// The picture is a heap block of exactly its size, so that a write past its
// end is caught by the address checker rather than landing in a neighbour.
uint8_t* picture() {
    static uint8_t* const buffer = new uint8_t[PICTURE_BYTES];
    return buffer;
}

}  // namespace

void fuzz_draw(const vector_object& object) {
    for (const xform_parameters& placement : PLACEMENTS) {
        xform_params = placement;
        raster_clear(picture());
        vobj_draw(&object, picture(), xform_point);
    }
}

void fuzz_check_and_draw(const vector_object* object, const char* error, void (*check)(const vector_object&)) {
    if (object) {
        check(*object);
        fuzz_draw(*object);
    } else if (!error || !*error) {
        std::abort();
    }
    vobj_release_all();
}
