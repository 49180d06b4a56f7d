// What the scene table calls: each scene's drawing, and for a scene that
// keeps something from frame to frame, its advance and reset. A scene's
// state lives in its own file; the table (runner/script/schedule.h) says
// where in the song each one draws.
//
// draw: paints the frame into the work buffer (the halftone moves the frame
// target to the scratch buffer); it reads the scene's state and changes none.
// advance: brings the scene's state over a stretch of frames at one position,
// before they are painted. reset: the state as at the start of a run.
#pragma once

#include <cstdint>

#include "runner/frame_grid.h"

// A start time a scene keeps, in elapsed milliseconds, until the scene begins.
constexpr int32_t SCENE_NOT_STARTED = -1;

void draw_intro(int position, int elapsed);
void draw_title(int position, int elapsed);

void draw_skull_scene(int position, int elapsed);
void advance_skull_scene(const frame_span& span);
void reset_skull_scene();

void draw_forest(int position, int elapsed);
void draw_crawler(int position, int elapsed);

void draw_gargoyle_scene(int position, int elapsed);
void advance_gargoyle_scene(const frame_span& span);
void reset_gargoyle_scene();

void draw_letter_scene(int position, int elapsed);
void advance_letter_scene(const frame_span& span);
void reset_letter_scene();

// The letter scene's second half: the letters under the halftone dot screen,
// from this position on (its step counts the rows played since).
constexpr int HALFTONE_FROM = 2000;
void draw_halftone_scene(int position, int elapsed);
void advance_halftone_scene(const frame_span& span);
void reset_halftone_scene();
// Once before any frame: where the rose frame lets what is under it show.
void prepare_letter_scenes();

void draw_portraits(int position, int elapsed);

void draw_cathedral_scene(int position, int elapsed);
void advance_cathedral_scene(const frame_span& span);
void reset_cathedral_scene();

void draw_outro(int position, int elapsed);
