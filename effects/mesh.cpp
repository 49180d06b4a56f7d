// The mesh renderer's drawing calls: the shared depth buffer, the sinks that
// write pixels, and the choice, per frame, between depth-tested, keyed and
// uncoloured drawing. Transform and projection, the triangle walker, the
// keyed painter and the stored meshes each have a file of their own.
#include "effects/mesh.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/fill_bytes.h"
#include "effects/mesh_keys.h"

int32_t zbuffer[PICTURE_BYTES];

namespace {

using namespace mesh_detail;

depth_colours table_colours;
depth_keys frame_keys;

// ---- Sink: depth-tested pixels --------------------------------------------

// One span's pixels, stepping the depth from the left end; the strict test
// keeps the first surface drawn at a depth.
template <bool INSIDE>
struct tested_pixels {
    static constexpr bool USES_DEPTH = true;
    uint8_t* dest;
    int32_t* depths;
    const uint8_t* by_level;

    void span(int32_t row, edge_point l, edge_point r) const {
        int32_t xl, xr;
        if (!span_columns<INSIDE>(l.x, r.x, xl, xr)) return;
        const int32_t count = xr - xl + 1;
        const int32_t step = span_step(r.z - l.z, count);
        int32_t depth = l.z;
        // Indexed from the span's end with n running up to 0: one counter for
        // both buffers. A span has at least one pixel.
        const intptr_t end = row + xr + 1;
        int32_t* z = depths + end;
        uint8_t* pixel = dest + end;
        intptr_t n = -intptr_t(count);
        do {
            if (z[n] < depth) {
                pixel[n] = by_level[level_of(depth) & DEPTH_COLOUR_MASK];
                z[n] = depth;
            }
            depth += step;
        } while (++n != 0);
    }

    void rows(edge_point l, edge_point dl, edge_point r, edge_point dr, int32_t y, int32_t count) const {
        for (int32_t row = y * PICTURE_WIDTH; count != 0; --count, row += PICTURE_WIDTH) {
            span(row, l, r);
            l = {l.x + dl.x, l.z + dl.z};
            r = {r.x + dr.x, r.z + dr.z};
        }
    }
};

// ---- The sink where coverage alone shows, in bytes ------------------------

// Columns xl..xr of one row at a time, from the first row handed on.
struct byte_rows {
    uint8_t* dest;
    uint64_t pattern;
    uint8_t* row = nullptr;
    void start(int32_t y) { row = dest + y * PICTURE_WIDTH; }
    void next() { row += PICTURE_WIDTH; }
    void span(int32_t xl, int32_t xr) const { fill_bytes(row + uint32_t(xl), xr - xl + 1, pattern); }
};

// ---- Triangles and meshes -------------------------------------------------

// How a frame's triangles treat depths: test and write them in a depth
// buffer; rank them by key; or (where every depth has the same colour, so
// that only coverage shows) neither.
enum depth_use { DEPTH_TESTED, DEPTH_KEYED, DEPTH_IGNORED };

// Where one call's triangles go.
struct drawing {
    uint8_t* dest;
    const depth_colours& colours;
    int32_t* depths;    // DEPTH_TESTED
    depth_keys* keys;   // DEPTH_KEYED
    uint64_t pattern;   // DEPTH_IGNORED: the one colour in every byte, made once per call
};

// The triangle's spans into the sink that INSIDE (no span needs clipping)
// picks from the two made by `make`.
template <typename MAKE>
void walk_with(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2, bool inside,
               MAKE make) {
    if (inside) {
        auto sink = make(std::true_type{});
        walk_triangle(p0, p1, p2, sink);
    } else {
        auto sink = make(std::false_type{});
        walk_triangle(p0, p1, p2, sink);
    }
}

template <depth_use DEPTH>
void draw_triangle(const projected_vertex& p0, const projected_vertex& p1, const projected_vertex& p2,
                   const drawing& to) {
    // Counter-clockwise on the screen (y down) is a front face; tested first,
    // as it drops half the triangles (the corners' x and y are small even
    // where unusable).
    if ((p1.x - p0.x) * (p0.y - p2.y) + (p1.y - p0.y) * (p2.x - p0.x) <= 0) return;
    // Usable depths are negative and UNUSABLE_Z is not: one sign test for the three.
    static_assert(UNUSABLE_Z >= 0);
    if ((p0.z & p1.z & p2.z) >= 0) return;
    const int32_t min_y = std::min({p0.y, p1.y, p2.y}), max_y = std::max({p0.y, p1.y, p2.y});
    if (min_y > PICTURE_HEIGHT - 1 || max_y < 0) return;
    // Edge and span ends lie between the corners: wholly left or right of the
    // picture fills nothing, and wholly within its columns needs no clipping.
    const int32_t min_x = std::min({p0.x, p1.x, p2.x}), max_x = std::max({p0.x, p1.x, p2.x});
    if (max_x < 0 || min_x > PICTURE_WIDTH - 1) return;
    const bool inside = min_x >= 0 && max_x <= PICTURE_WIDTH - 1;
    if constexpr (DEPTH == DEPTH_IGNORED) {
        walk_with(p0, p1, p2, inside,
                  [&](auto in) { return covered<decltype(in)::value, byte_rows>{{to.dest, to.pattern}}; });
    } else if constexpr (DEPTH == DEPTH_KEYED) {
        // Every depth drawn lies between the corners' too (edge and span
        // steps are truncated toward zero).
        depth_keys& keys = *to.keys;
        const int32_t nearest = std::max({p0.z, p1.z, p2.z}), farthest = std::min({p0.z, p1.z, p2.z});
        const int near_key = key_of(keys, nearest), far_key = key_of(keys, farthest);
        for (int k = far_key; k <= near_key; ++k) {
            keys.first_row[k] = std::min(keys.first_row[k], min_y);
            keys.last_row[k] = std::max(keys.last_row[k], max_y);
        }
        if (near_key == far_key)
            walk_with(p0, p1, p2, inside,
                      [&](auto in) { return covered<decltype(in)::value, bitmap_rows>{{keys.coverage[near_key]}}; });
        else
            walk_with(p0, p1, p2, inside, [&](auto in) { return keyed<decltype(in)::value>{keys}; });
    } else {
        walk_with(p0, p1, p2, inside, [&](auto in) {
            return tested_pixels<decltype(in)::value>{to.dest, to.depths, to.colours.by_level};
        });
    }
}

// A valid mesh's triangles through its vertices as transformed into `vertices`.
template <depth_use DEPTH>
void draw_faces(std::span<const int32_t> mesh, const projected_vertex* vertices, const drawing& to) {
    const size_t face_count_word = MESH_HEADER_WORDS + VERTEX_WORDS * size_t(mesh[0]);
    const int f = mesh[face_count_word];
    const int32_t* index = mesh.data() + face_count_word + 1;
    for (const int32_t* const end = index + f * TRIANGLE_WORDS; index != end; index += TRIANGLE_WORDS)
        draw_triangle<DEPTH>(vertices[index[0]], vertices[index[1]], vertices[index[2]], to);
}

// A mesh known to be valid through matrix `m`.
template <depth_use DEPTH>
void draw_valid_triangles(std::span<const int32_t> mesh, const int32_t* m, const drawing& to) {
    depth_range unused;
    transform_and_project(mesh.data() + MESH_HEADER_WORDS, mesh[0], m, projected, unused);
    draw_faces<DEPTH>(mesh, projected, to);
}

// A mesh through matrix `m`; a malformed one draws nothing.
template <depth_use DEPTH>
void draw_triangles(std::span<const int32_t> mesh, const int32_t* m, const drawing& to) {
    if (mesh_is_valid(mesh)) draw_valid_triangles<DEPTH>(mesh, m, to);
}

// Whether each of one call's meshes is valid, a mesh placed more than once
// checked once (the forest draws one mesh twice); meshes past the first few
// are checked each time they are asked about.
struct mesh_validity {
    static constexpr size_t REMEMBERED = 8;
    std::span<const placed_mesh> meshes;
    bool valid[REMEMBERED];

    explicit mesh_validity(std::span<const placed_mesh> placed) : meshes(placed) {
        for (size_t k = 0; k < std::min(meshes.size(), REMEMBERED); ++k) {
            const std::span<const int32_t> mesh = meshes[k].mesh;
            size_t same = 0;
            while (same < k && (meshes[same].mesh.data() != mesh.data() || meshes[same].mesh.size() != mesh.size()))
                ++same;
            valid[k] = same < k ? valid[same] : mesh_is_valid(mesh);
        }
    }
    bool operator()(size_t k) const { return k < REMEMBERED ? valid[k] : mesh_is_valid(meshes[k].mesh); }
};

// Every valid mesh transformed into `projected`, one after another, and the
// depths their usable vertices reach; false where they do not all fit.
bool project_meshes(std::span<const placed_mesh> meshes, const mesh_validity& valid, depth_range& range) {
    int used = 0;
    for (size_t k = 0; k < meshes.size(); ++k) {
        const placed_mesh& placed = meshes[k];
        if (!valid(k)) continue;
        const int n = placed.mesh[0];
        if (n > PROJECTED_VERTICES - used) return false;
        transform_and_project(placed.mesh.data() + MESH_HEADER_WORDS, n, placed.matrix, projected + used, range);
        used += n;
    }
    return true;
}

// draw_meshes' own depth buffer, for frames it cannot rank by key: the
// shared one is the callers' (see mesh.h).
int32_t frame_depths[PICTURE_BYTES];

void clear_depths(int32_t* depths) {
    // Row by row from one empty row: the library's block copy is far quicker
    // than a word-by-word fill.
    static int32_t empty_row[PICTURE_WIDTH];
    if (empty_row[0] != ZBUFFER_EMPTY) std::fill(empty_row, empty_row + PICTURE_WIDTH, ZBUFFER_EMPTY);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) std::memcpy(depths + y * PICTURE_WIDTH, empty_row, sizeof empty_row);
}

}  // namespace

void clear_zbuffer() { clear_depths(zbuffer); }

void draw_mesh(std::span<const int32_t> mesh, uint8_t* dest, const uint8_t* depth_colour_table) {
    learn_colours(table_colours, depth_colour_table);
    draw_triangles<DEPTH_TESTED>(mesh, current_matrix, {dest, table_colours, zbuffer, nullptr, 0});
}

void draw_meshes(std::span<const placed_mesh> meshes, uint8_t* dest, const uint8_t* depth_colour_table) {
    learn_colours(table_colours, depth_colour_table);
    // With one colour at every depth only the triangles' coverage shows.
    const mesh_validity valid(meshes);
    if (table_colours.one_colour) {
        const drawing to{dest, table_colours, nullptr, nullptr, fill_pattern(table_colours.table[0])};
        for (size_t k = 0; k < meshes.size(); ++k)
            if (valid(k)) draw_valid_triangles<DEPTH_IGNORED>(meshes[k].mesh, meshes[k].matrix, to);
        return;
    }
    depth_range range;
    if (project_meshes(meshes, valid, range) && prepare_keys(frame_keys, table_colours, range)) {
        const drawing to{dest, table_colours, nullptr, &frame_keys, 0};
        int used = 0;
        for (size_t k = 0; k < meshes.size(); ++k) {
            if (!valid(k)) continue;
            draw_faces<DEPTH_KEYED>(meshes[k].mesh, projected + used, to);
            used += meshes[k].mesh[0];
        }
        paint_keys(frame_keys, dest);
        return;
    }
    clear_depths(frame_depths);
    for (size_t k = 0; k < meshes.size(); ++k)
        if (valid(k))
            draw_valid_triangles<DEPTH_TESTED>(meshes[k].mesh, meshes[k].matrix,
                                               {dest, table_colours, frame_depths, nullptr, 0});
}
