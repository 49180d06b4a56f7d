// The browser's key names (KeyboardEvent.key) as the key codes the viewer's
// table reads (core/input_codes.h). The emulation's own codes differ from
// SDL 1.2's for every key without a character (arrows, Page Up, Home).
#pragma once

// The code of a key by its DOM name ("ArrowLeft", " ", "q", "Q"), or 0 for a
// key the viewer has no code for.
int web_key_code(const char* dom_key);
