// The replayer.
#pragma once

// Resets the song state for a freshly loaded song.
void pt_initsong();
// Plays one tick and publishes the song position at its end.
void pt_tick();
