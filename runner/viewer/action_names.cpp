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
        default: break;
    }
    return "unnamed";
}
