// Stand-in for the replayer's side of the sync aids until the replayer lands:
// a song with no channels and no current row.
#include "sound/ticks.h"

pt_moment pt_currentmoment() { return pt_moment{.orderpos = -1, .row = 63, .tick = 0, .channels = 0, .rowptr = nullptr}; }
