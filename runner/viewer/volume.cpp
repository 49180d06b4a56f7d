#include "runner/viewer/volume.h"

#include <algorithm>

#include "core/software_volume.h"
#include "runner/runner_state.h"

namespace {
constexpr int CHANNEL_MASK = 0xFF;
constexpr int RIGHT_SHIFT = 8;
pcm_writer volume_device = nullptr;
}  // namespace

void set_volume_device(pcm_writer write_pcm) { volume_device = write_pcm; }

void read_volume(pcm_reader read_pcm) {
    int value = 0;
    if (read_pcm && read_pcm(&value)) {
        runner.volume_left = value & CHANNEL_MASK;
        runner.volume_right = value >> RIGHT_SHIFT;
    } else {
        runner.volume_left = VOLUME_UNREAD;
        runner.volume_right = VOLUME_UNREAD;
    }
}

void handle_button(int button) {
    switch (button) {
        case BUTTON_B:
        case BUTTON_X:
            ++runner.quit_requests;
            break;
        case BUTTON_VOLUME_UP:
            runner.volume_left = std::min(runner.volume_left + VOLUME_STEP, VOLUME_MAX);
            runner.volume_right = std::min(runner.volume_right + VOLUME_STEP, VOLUME_MAX);
            break;
        case BUTTON_VOLUME_DOWN:
            runner.volume_left = std::max(runner.volume_left - VOLUME_STEP, 0);
            runner.volume_right = std::max(runner.volume_right - VOLUME_STEP, 0);
            break;
        default:
            break;
    }
    write_volume();
}

void write_volume() {
    if (!volume_device || !volume_device(runner.volume_left + (runner.volume_right << RIGHT_SHIFT)))
        set_software_volume(runner.volume_left, runner.volume_right);
}
