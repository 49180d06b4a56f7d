// The demo's script of scenes: which scene draws, advances and resets at a
// song position happens here, by the one table.
#include "runner/script/schedule.h"

#include <string>

int chapter_at(int position) {
    int chapter = 0;
    while (chapter + 1 < DEMO_CHAPTERS && position >= demo_chapters[chapter + 1].first_position) ++chapter;
    return chapter;
}

std::string scene_name_lines(int indent, int width) {
    // Every line stands `indent` columns in, the first one too (by its caller).
    std::string lines;
    int column = indent;
    for (int i = 0; i < DEMO_SCENES; ++i) {
        const std::string_view name = demo_scenes[i].name;
        const int length = int(name.size()) + (i + 1 < DEMO_SCENES ? 1 : 0);  // with its comma
        if (i > 0 && column + 1 + length > width) {
            lines.push_back('\n');
            lines.append(size_t(indent), ' ');
            column = indent;
        } else if (i > 0) {
            lines.push_back(' ');
            ++column;
        }
        lines.append(name);
        if (i + 1 < DEMO_SCENES) lines.push_back(',');
        column += length;
    }
    return lines;
}

void reset_scenes() {
    for (const demo_scene& scene : demo_scenes)
        if (scene.reset) scene.reset();
}

void advance_scenes(const frame_span& span) {
    if (const demo_scene* scene = scene_at(span.position); scene && scene->advance) scene->advance(span);
}

void draw_scenes(int position, int elapsed) {
    if (const demo_scene* scene = scene_at(position)) scene->draw(position, elapsed);
}
