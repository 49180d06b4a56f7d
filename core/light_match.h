// Fixed colours on a screen that has only its palette: each one drawn with
// the palette entry that comes nearest it in light.
#pragma once
#include <cstdint>

// For each of `count` colours (3 bytes each in `rgb`), the entry of
// `palette` (256 entries) whose light is nearest the colour's own light set
// into the palette's range: black becomes the darkest entry, white the
// lightest, the greys between in step (the first of equals). A palette of
// one light (all black, all white) gives every colour the same entry.
void match_by_light(const uint8_t* palette, const uint8_t* rgb, int count, uint8_t* entries);
