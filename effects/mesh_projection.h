// Internal to the mesh renderer (effects/mesh*.cpp): the words its parts
// share, and where a mesh's vertices land on the screen.
//
// Words used throughout:
//   depth   camera-space z' (16.16), negative in front of the camera; a larger
//           depth is nearer.
//   entry   a depth's place in the depth colour table, ((-depth) >> 10) & 255.
//   level   (depth - 1) >> 10: one per 1024 depth units, rising toward the
//           camera, never wrapping; its low byte is 255 - entry.
//   run     neighbouring entries (or levels) of one colour.
//   key     the rank of one run among those a frame's depths cross, nearer
//           higher; draw_meshes ranks pixels by key instead of by depth.
//   span    one row's pixels of a triangle, from its left edge to its right.
//   sink    what a triangle's spans become: depth-tested pixels, bits of a
//           key's coverage, or bytes of one colour.
//
// One walker (walk_triangle) finds every triangle's spans, whichever sink
// takes them, so that all ways of drawing cover the same pixels.
#pragma once
#include <cstdint>
#include <limits>
#include <span>

#include "core/fixed.h"
#include "core/screen.h"
#include "effects/mesh.h"

namespace mesh_detail {

constexpr int MESH_HEADER_WORDS = 1;
constexpr int VERTEX_WORDS = 3;
constexpr int TRIANGLE_WORDS = 3;

// A transformed vertex with this z is unusable (usable ones have z' <= -NEAR_Z).
constexpr int32_t UNUSABLE_Z = 0;
// Depth to colour: one entry per 1024 units (1/64 world unit), wrapping at 256.
constexpr int DEPTH_COLOUR_SHIFT = 10;
constexpr int32_t DEPTH_COLOUR_MASK = 255;

inline int32_t level_of(int32_t depth) { return (depth - 1) >> DEPTH_COLOUR_SHIFT; }

// An unusable vertex is at (0, 0): every vertex's x and y lie within the
// screen guard, so that a triangle's cross product never overflows, whether
// or not its corners are usable.
struct projected_vertex {
    int32_t x;  // screen pixels
    int32_t y;
    int32_t z;  // camera-space z (16.16), UNUSABLE_Z if the vertex cannot be drawn
    int32_t pad = 0;  // to 16 bytes, so that an index becomes an address by a shift
};
static_assert(sizeof(projected_vertex) == 16);

// Room for the vertices of a frame's meshes, transformed together where the
// depths they reach are needed before any is drawn.
constexpr int PROJECTED_VERTICES = 2 * MESH_MAX_VERTICES;
extern projected_vertex projected[PROJECTED_VERTICES];

// The nearest and farthest depth of usable vertices.
struct depth_range {
    int32_t nearest = std::numeric_limits<int32_t>::min();
    int32_t farthest = std::numeric_limits<int32_t>::max();
};

// Whether a mesh table's counts and indices are sound (see draw_mesh).
bool mesh_is_valid(std::span<const int32_t> mesh);

// n vertices (x, y, z words each) through matrix m into out[0..n-1]; the
// usable ones widen `range`.
void transform_and_project(const int32_t* vertex, int n, const int32_t* m, projected_vertex* out,
                           depth_range& range);

}  // namespace mesh_detail
