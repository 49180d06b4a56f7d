// The crawler scene: worms (chains of tapering discs) and centipedes (chains
// of legged segments) crawling along a looping path of quarter-circle arcs.
#pragma once
#include <cstdint>

constexpr int CRAWLER_MAX_CREATURES = 16;
constexpr int CRAWLER_SEGMENTS = 25;
constexpr int CRAWLER_PATH_POINTS = 560;
constexpr int CRAWLER_ARCS = 8;
constexpr int CRAWLER_ARC_STEPS = 28;

struct crawler_point {
    int32_t x, y;  // quarter pixels, y down
};

// Built once by crawler_init.
extern crawler_point crawler_path[CRAWLER_PATH_POINTS];
extern int32_t crawler_offset_x[CRAWLER_MAX_CREATURES];
extern int32_t crawler_offset_y[CRAWLER_MAX_CREATURES];

// Builds the shapes, the path and the creature origins (from the shared rand
// stream). Called once, before any draw call.
void crawler_init();
// Draw `count` creatures (clamped to 0..16) at elapsed time t ms; they only add pixels.
void crawler_draw_worms(uint8_t* buffer, int t, int count);
void crawler_draw_centipedes(uint8_t* buffer, int t, int count);
// One worm disc at offset (tx, ty) quarter pixels and `scale`, exactly as its
// triangles draw through xform_point (and leaving that transform in
// xform_params), from pixels kept since crawler_init where it can.
void crawler_draw_disc(uint8_t* buffer, int32_t tx, int32_t ty, int32_t scale);
