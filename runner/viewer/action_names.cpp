#include "runner/viewer/action_names.h"

const char* action_name(viewer_action action) {
    switch (action) {
        case ACTION_NONE: return "none";
        case ACTION_QUIT: return "quit";
        case ACTION_VOLUME_UP: return "volume-up";
        case ACTION_VOLUME_DOWN: return "volume-down";
        case ACTION_PAUSE: return "pause";
        case ACTION_BACK: return "back";
        case ACTION_FORWARD: return "forward";
        case ACTION_PREVIOUS_SCENE: return "previous-scene";
        case ACTION_NEXT_SCENE: return "next-scene";
        case ACTION_RESTART: return "restart";
        case ACTION_DISPLAY: return "display";
        case ACTION_STEP_FORWARD: return "step-forward";
        case ACTION_STEP_BACK: return "step-back";
        case ACTION_LOOP_SCENE: return "loop-scene";
        default: break;
    }
    return "unnamed";
}
