#include "runner/runner_state.h"

uint8_t work_buffer[PICTURE_BYTES];
uint8_t scratch_buffer[SCRATCH_BYTES];
uint8_t* frame_target = work_buffer;
runner_state runner;
