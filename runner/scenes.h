// The scene schedule: which scene draws at which song position, and the text cues.
#pragma once

void draw_scenes(int position, int elapsed);
void run_text_cues(int position, int elapsed);
