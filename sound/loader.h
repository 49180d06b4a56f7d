// The module loader.
#pragma once
#include <cstdint>

// Loads the module held in the writable buffer (patterns are converted in
// place). 1 on success, 0 on failure with the reason in load_error.
int pt_loadmod(uint8_t* module);

extern const char* load_error;
