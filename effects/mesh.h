// The 3D mesh renderer: a global transform matrix, a global depth buffer, and
// z-buffered, depth-coloured triangles drawn into a 320×200 buffer.
#pragma once
#include <cstdint>
#include <span>

#include "core/screen.h"

// Mesh table layout (32-bit words, native order):
//   [0] N, then N vertices x, y, z (16.16), then F, then F triangles (three
//   0-based vertex indices each), wound counter-clockwise seen from outside.
constexpr int MESH_MAX_VERTICES = 1000;
constexpr int MATRIX_WORDS = 16;

// Row-major 4×4, 4096 = 1.0; words 3, 7, 11 hold the translation in 1/4096 units.
extern int32_t current_matrix[MATRIX_WORDS];

// Camera-space z per pixel (16.16, larger is nearer); ZBUFFER_EMPTY after a
// clear. Of the renderer, only clear_zbuffer and draw_mesh use it: after draw_mesh
// each pixel it drew holds the depth drawn there, every other is unchanged.
// draw_meshes neither reads nor writes it.
constexpr int32_t ZBUFFER_EMPTY = -100000000;
extern int32_t zbuffer[PICTURE_BYTES];

void matrix_identity();
// m := m × n; each of the four products of a sum is truncated on its own.
void matrix_multiply(int32_t m[MATRIX_WORDS], const int32_t n[MATRIX_WORDS]);
// Adds x, y, z world units (× 4096, single precision, truncated) to the translation.
void matrix_translate(float x, float y, float z);
// Adds x, y, z in 12-bit fixed point to the translation, exactly (saturating).
void matrix_translate_fx12(int32_t x, int32_t y, int32_t z);
// current_matrix := current_matrix × R(angle); angles in radians.
void matrix_rotate_x(float angle);
void matrix_rotate_y(float angle);
void matrix_rotate_z(float angle);

void clear_zbuffer();

// Draws `mesh` into the 320×200 buffer `dest` through current_matrix, tested
// against and written into zbuffer: a pixel is drawn where its depth is
// nearer (strictly) than zbuffer's. Each pixel's index is
// depth_colour_table[((-z) >> 10) & 255].
//
// A malformed table (more than MESH_MAX_VERTICES vertices, a negative count,
// fewer words than the counts need, an index outside 0..N-1) draws nothing.
// A triangle with a vertex that is not safely in front of the camera (z' above
// the near plane or beyond the empty depth) or that projects far outside the
// screen is dropped whole, not clipped.
void draw_mesh(std::span<const int32_t> mesh, uint8_t* dest, const uint8_t* depth_colour_table);

// A mesh and the matrix it is drawn through.
struct placed_mesh {
    std::span<const int32_t> mesh;
    int32_t matrix[MATRIX_WORDS];
};

// One frame's objects in one call: the same pixels as clear_zbuffer() and then
// draw_mesh() for each, in order, through its own matrix, all with one table
// (current_matrix and zbuffer are left alone). Where the table has one colour
// throughout, depth cannot change a pixel, so none is tested. Where the
// frame's depths cross only a few changes of colour, a pixel's nearest depth
// is found by the run of one colour it falls in, without a depth buffer;
// otherwise the depths are tested in a buffer of the renderer's own.
void draw_meshes(std::span<const placed_mesh> meshes, uint8_t* dest, const uint8_t* depth_colour_table);

// The built-in mesh tables as word spans (the spiked ball is in native order
// only after the start-up byte swap). On a big-endian processor anything but
// a built-in mesh is a fault of the program: it is reported and the program
// stops.
std::span<const int32_t> mesh_words(const uint8_t* begin, const uint8_t* end);
