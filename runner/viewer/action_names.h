// The viewer's actions by name, for the page's script and the tests that hold
// both front ends to the same decisions.
#pragma once
#include "runner/viewer/viewer.h"

// "pause", "next-scene", …; "unnamed" for an action without a name here.
const char* action_name(viewer_action action);
