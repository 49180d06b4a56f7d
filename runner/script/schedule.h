// The scene schedule: the one table of the demo's scenes, in the order the
// song plays them. Which scene draws at a position, the chapters a viewer
// goes to, the names --at and the page's links take, the display's scene
// name and the benchmarks' scene list all come from it.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "runner/frame_grid.h"
#include "runner/scenes/scenes.h"

struct demo_scene {
    const char* name;
    int first_position;
    int end_position;  // one past its last position
    void (*draw)(int position, int elapsed);
    void (*advance)(const frame_span& span);  // null: the scene keeps nothing between frames
    void (*reset)();                          // likewise
};

inline constexpr demo_scene demo_scenes[] = {
    {"intro", 0, 232, draw_intro, nullptr, nullptr},
    {"title", 232, 300, draw_title, nullptr, nullptr},
    {"skulls", 300, 700, draw_skull_scene, advance_skull_scene, reset_skull_scene},
    {"forest", 700, 1100, draw_forest, nullptr, nullptr},
    {"crawler", 1100, 1300, draw_crawler, nullptr, nullptr},
    {"gargoyle", 1300, 1800, draw_gargoyle_scene, advance_gargoyle_scene, reset_gargoyle_scene},
    {"letters", 1800, HALFTONE_FROM, draw_letter_scene, advance_letter_scene, reset_letter_scene},
    {"halftone", HALFTONE_FROM, 2200, draw_halftone_scene, advance_halftone_scene, reset_halftone_scene},
    {"portraits", 2200, 2400, draw_portraits, nullptr, nullptr},
    {"cathedral", 2400, 2800, draw_cathedral_scene, advance_cathedral_scene, reset_cathedral_scene},
    {"outro", 2800, 3000, draw_outro, nullptr, nullptr},
};
constexpr int DEMO_SCENES = int(std::size(demo_scenes));

constexpr bool scenes_in_order() {
    for (int i = 0; i < DEMO_SCENES; ++i) {
        if (demo_scenes[i].first_position >= demo_scenes[i].end_position) return false;
        if (i > 0 && demo_scenes[i - 1].end_position > demo_scenes[i].first_position) return false;
    }
    return true;
}
static_assert(scenes_in_order(), "scenes are listed in song order and never overlap");

// The scene that draws at a song position, or null (nothing is drawn there,
// as from 3000 on).
constexpr const demo_scene* scene_at(int position) {
    for (const demo_scene& scene : demo_scenes)
        if (position >= scene.first_position && position < scene.end_position) return &scene;
    return nullptr;
}

// The scene of that name, or -1.
constexpr int scene_named(std::string_view name) {
    for (int i = 0; i < DEMO_SCENES; ++i)
        if (name == demo_scenes[i].name) return i;
    return -1;
}

// The chapters a viewer goes to are the scenes, by their first positions.
using demo_chapter = demo_scene;
constexpr int DEMO_CHAPTERS = DEMO_SCENES;
inline constexpr const auto& demo_chapters = demo_scenes;
// The chapter a position lies in (the last one whose start it has reached; 0 before the first).
int chapter_at(int position);
// The chapter of that name, or -1.
inline int chapter_named(const char* name) { return scene_named(name); }

// The scenes' names as a list for a usage text, "intro, title, ..., outro",
// broken into lines of at most `width` characters, each after the first
// indented by `indent` spaces.
std::string scene_name_lines(int indent, int width);

// Every scene's state as at the start of a run.
void reset_scenes();
// The state of the scene at the stretch's position, over its frames.
void advance_scenes(const frame_span& span);
// Paints the scene for `position` (nothing where none draws).
void draw_scenes(int position, int elapsed);
