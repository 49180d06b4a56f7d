// Units of time shared by the sound, the platforms and the runner.
#pragma once

constexpr int MS_PER_SECOND = 1000;
