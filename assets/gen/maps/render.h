// The offline ray marcher that turns a signed-distance scene into a texture-map
// pair (texel coordinates and lighting per screen pixel) or a grey picture.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/gen/common/gen_common.h"
#include "assets/gen/maps/sdf.h"

constexpr int MAP_WIDTH = 320;
constexpr int MAP_HEIGHT = 200;
constexpr int MAP_PIXELS = MAP_WIDTH * MAP_HEIGHT;
constexpr uint16_t MAP_BACKGROUND = 0xFFFF;
// Texel (255, 255) would read as background, so an object pixel that lands
// there takes its left neighbour instead.
constexpr uint16_t MAP_LAST_TEXEL = 0xFFFE;
constexpr int TEXTURE_SIDE_TEXELS = 256;

// A scene the marcher can render. `distance` must never overestimate the
// distance to the nearest surface by much (the marcher steps at 0.6 of it).
class sdf_scene {
public:
    virtual ~sdf_scene() = default;
    // Signed distance at p; when `part` is given, the index of the nearest part.
    virtual double distance(vec3 p, int* part) const = 0;
    // Texture column and row (in texels, unwrapped) of surface point p of a part.
    virtual void texel_at(vec3 p, int part, double& column, double& row) const = 0;
    // Share of the light a part reflects; the maps leave colour to the texture.
    virtual double albedo(int) const { return 1.0; }
};

struct camera {
    vec3 eye;
    vec3 target;
    double roll = 0.0;       // radians, positive turns the picture anticlockwise
    double fov_y = 0.8;      // full vertical field of view, radians
};

struct lighting {
    vec3 key_direction{-0.5, 0.6, 0.6};   // towards the key light
    double key = 1.0;
    vec3 fill_direction{0.7, 0.1, 0.4};   // towards the unshadowed fill light
    double fill = 0.12;
    double ambient = 0.15;                // sky light, scaled by occlusion
    double rim = 0.3;                     // grazing light on the silhouette
    double shadow_hardness = 12.0;        // larger is a sharper penumbra
    double shadow_reach = 8.0;            // how far shadow rays look
    double shadow_start = 0.03;           // skips the surface's own roughness
    double occlusion_step = 0.06;         // spacing of the occlusion samples
    double occlusion_strength = 2.5;
    double exposure = 0.8;
};

struct render_setup {
    camera view;
    lighting light;
    double far = 30.0;          // rays stop here
    double hit_epsilon = 4e-4;  // surface reached when distance < epsilon * ray length
};

struct map_pair {
    bytes coords;  // MAP_PIXELS little-endian uint16
    bytes shade;   // MAP_PIXELS bytes
};

// Renders the scene into a 320×200 texture-map pair.
map_pair render_map(const sdf_scene& scene, const render_setup& setup);

// Renders the scene as grey light values (0 black, about 1 full light; 0 where
// a ray hits nothing), `width` × `height`, row-major.
std::vector<double> render_grey(const sdf_scene& scene, const render_setup& setup, int width, int height);

// Calls row(y) for y = 0..rows-1 spread over the machine's cores. Each call must
// depend on y alone, which keeps the output independent of the scheduling.
void parallel_rows(int rows, const std::function<void(int)>& row);
