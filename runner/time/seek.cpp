#include "runner/time/seek.h"

#include <algorithm>

#include "runner/frame.h"
#include "runner/script/fades.h"
#include "runner/script/schedule.h"
#include "sound/ticks.h"

namespace {

constexpr int64_t NEVER = INT64_MAX;

}  // namespace

demo_moment seek_demo(const song_map& map, int64_t frame, int fps) {
    frame = std::max<int64_t>(frame, 0);
    demo_moment m = grid_moment(frame, fps);
    pt_seek(m.produced);
    m.position = pt_songpos();

    // Each step of the song that some frame before this one saw is one
    // stretch of frames at its position, advanced as the frame loop would
    // have advanced them one by one.
    reset_frame_state();
    int before_position = 0, before_ms = -1;  // the last frame before this one, if any
    int64_t next = map.count > 0 ? frame_seeing(map.steps[0].sample, fps) : NEVER;
    for (int i = 0; i < map.count; ++i) {
        const int64_t first = next;
        next = i + 1 < map.count ? frame_seeing(map.steps[i + 1].sample, fps) : NEVER;
        const int64_t last = std::min(next, frame) - 1;
        if (first >= frame) break;
        if (first > last) continue;  // no frame saw it
        const frame_span span{map.steps[i].position, frame_elapsed(first, fps), frame_elapsed(last, fps), fps};
        advance_frames(span);
        before_position = span.position;
        before_ms = span.last_ms;
    }
    // A frame where no scene draws shows the picture the frame before left in
    // the buffers (the demo's last frame, past the song's end): that frame is
    // painted again, so the picture is the one a run from the start shows.
    // Elsewhere the scene paints all it shows, and only the palette is set.
    if (before_ms >= 0 && scene_at(position_after(map, frame_sample(frame, fps) + 1)) == nullptr)
        paint_frame(before_position, before_ms);
    else
        show_fade_palette();
    return m;
}

int64_t first_frame_at(const song_map& map, const moment& m, int fps) {
    const int64_t end = frame_seeing(map.end_sample, fps);  // the demo's last frame
    int64_t frame = end + 1;
    if (m.is_time) {
        frame = frame_at_ms(m.ms, fps);
    } else if (const int64_t sample = sample_reaching(map, m.position); sample >= 0) {
        frame = frame_seeing(sample, fps);
    }
    return frame <= end ? frame : -1;
}

int64_t live_ms_reaching(const song_map& map, int position) {
    moment m;
    m.position = position;
    return first_frame_at(map, m, LIVE_FPS);
}

int64_t live_end_ms(const song_map& map) { return frame_seeing(map.end_sample, LIVE_FPS); }

demo_moment heard_moment(const song_map& map, int64_t produced, int64_t latency) {
    const int64_t heard = std::max<int64_t>(produced - latency, 0);
    return {0, heard, int(ms_of_samples(heard)), position_after(map, heard)};
}
