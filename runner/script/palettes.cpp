#include "runner/script/palettes.h"

#include "assets/catalogue.h"
#include "core/screen.h"

namespace {
constexpr uint8_t palette_black[PALETTE_BYTES] = {};
}

const uint8_t* palette_bytes(palette_id id) {
    switch (id) {
        case PALETTE_BLACK: return palette_black;
        case PALETTE_GREY: return asset_palette_grey;
        case PALETTE_BLUE: return asset_palette_blue;
        case PALETTE_BRIGHT: return asset_palette_bright;
        case PALETTE_GREEN: return asset_palette_green;
        case PALETTE_RED: return asset_palette_red;
        case PALETTE_WHITE: return asset_palette_white;
        case PALETTE_SEPIA: return asset_palette_sepia;
        case PALETTE_NONE: break;
    }
    return nullptr;
}
