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

// Only the bound in the step's direction applies: a pair read from the device
// above VOLUME_MAX comes down from where it was.
void step_volume(int step) {
    const auto stepped = [step](int v) { return step > 0 ? std::min(v + step, VOLUME_MAX) : std::max(v + step, 0); };
    runner.volume_left = stepped(runner.volume_left);
    runner.volume_right = stepped(runner.volume_right);
}

void write_volume() {
    if (!volume_device || !volume_device(runner.volume_left + (runner.volume_right << RIGHT_SHIFT)))
        set_software_volume(runner.volume_left, runner.volume_right);
}
