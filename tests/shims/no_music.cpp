// Preloaded into the demo by tests/programs/demo_start.sh: an audio device
// that opens but never plays, and a platform timer that cannot be started,
// so neither the music nor its silent fallback ever reaches the first row.
#include <cstdint>

extern "C" {
void SDL_PauseAudio(int) {}
int SDL_SetTimer(uint32_t, uint32_t (*)(uint32_t)) { return -1; }
}
