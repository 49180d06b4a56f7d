// The platform side of the sound system in the browser: the page's audio
// context asks for each buffer when it needs one (a script processor's
// callback, on the audio thread's demand, in a hidden window too) and the
// mixer fills it there. Each buffer's first sample and the context time it
// plays at are kept, so the sample being heard is known at any moment.
#include "platform/web/audio_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>

#include "core/time_units.h"
#include "sound/pt_driver.h"
#include "sound/ticks.h"

// The output: the page's audio context (made within a gesture, as browsers
// require, and left in Module.audioContext) or one made here, and a script
// processor node that pulls `frames` samples at a time through
// _ombrolux_pull. When the context runs at another rate, each buffer is
// mixed at the song's rate and stretched.
EM_JS(int, open_pull_output, (int rate, int frames), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context = Module.audioContext;
    if (!context) {
        try {
            context = new Context(({sampleRate : rate}));
        } catch (e) {
            try { context = new Context(); } catch (e2) { return 0; }
        }
        Module.audioContext = context;
    }
    if (!context.createScriptProcessor) return 0;
    // Gecko answers outputLatency and getOutputTimestamp() with a blocking
    // round trip to its audio process, made while its audio graph is locked:
    // when that meets an audio callback in flight, the tab deadlocks for good
    // (about one start in twenty under load). There they are never asked.
    var latencyAsked = navigator.userAgent.indexOf(" Gecko/") < 0;
    Module.ombroluxOutput = ({context : context, node : null, rate : rate, frames : frames, pulled : 0, log : [],
                              latencyAsked : latencyAsked});
    return 1;
});

// A fresh node: whatever the old one still held (mixed for a moment the song
// has left) is never heard.
EM_JS(void, connect_pull_output, (), {
    var o = Module.ombroluxOutput;
    if (!o) return;
    if (o.node) {
        o.node.onaudioprocess = null;
        o.node.disconnect();
    }
    var node = o.context.createScriptProcessor(o.frames, 0, 1);
    var step = o.rate / o.context.sampleRate;  // song samples per output sample
    var carry = 0;
    node.onaudioprocess = function(e) {
        if (node !== o.node) return;
        var out = e.outputBuffer.getChannelData(0);
        var wanted = out.length * step + carry;
        var count = Math.floor(wanted);
        carry = wanted - count;
        var at = _ombrolux_pull(count, e.playbackTime, e.playbackTime - o.context.currentTime) >> 1;
        if (count === out.length) {
            for (var i = 0; i < out.length; ++i) out[i] = HEAP16[at + i] / 32768;
        } else {
            for (var j = 0; j < out.length; ++j) {
                var x = Math.min(j * step, count - 1), k = Math.floor(x), f = x - k;
                var next = k + 1 < count ? HEAP16[at + k + 1] : HEAP16[at + k];
                out[j] = (HEAP16[at + k] * (1 - f) + next * f) / 32768;
            }
        }
        o.pulled += count;
        // The last seconds of pulls, for the page's figures (a hidden window's sound).
        o.log.push(performance.now(), count);
        if (o.log.length > 512) o.log.splice(0, 256);
    };
    node.connect(o.context.destination);
    o.node = node;
});

EM_JS(void, close_pull_output, (), {
    var o = Module.ombroluxOutput;
    if (o && o.node) {
        o.node.onaudioprocess = null;
        o.node.disconnect();
        o.node = null;
    }
});

EM_JS(void, suspend_context, (int suspend), {
    var o = Module.ombroluxOutput;
    if (o) (suspend ? o.context.suspend() : o.context.resume()).catch(function() {});
});

// The context time (s) of the sample at the loudspeaker now, or -1 while the
// context does not run. Between the context's own coarse updates the time is
// carried on by the page's clock from the latest output timestamp; a stamp
// that has stopped being renewed gives way to the current time less the
// latencies. Where the latency may not be asked (Gecko), the context's time
// stands for what is heard: the picture leads by the output latency.
EM_JS(double, context_time_heard, (), {
    var o = Module.ombroluxOutput;
    if (!o || o.context.state !== "running") return -1;
    var c = o.context;
    if (!o.latencyAsked) return Math.max(0, c.currentTime - (c.baseLatency || 0));
    var stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
    var since = stamp ? performance.now() - stamp.performanceTime : -1;
    if (stamp && stamp.contextTime > 0 && since >= 0 && since < 100) return stamp.contextTime + since / 1000;
    return Math.max(0, c.currentTime - (c.baseLatency || 0) - (c.outputLatency || 0));
});

namespace {

// Buffers pulled whose context times are remembered: more than the node
// keeps queued, even with the backlog below.
constexpr int ANCHORS = 64;
// A node whose buffers play this long (s) after they are asked for has built
// up a queue (Firefox's, after the page was blocked for a while): the output
// starts afresh from what is heard.
constexpr double BACKLOG_S = 0.5;
constexpr int LONGEST_PULL = 16384;

struct anchor {
    double time = 0;     // context seconds at which the buffer's first sample plays
    int64_t sample = 0;  // the song's output sample it starts with
};

anchor anchors[ANCHORS];
int anchor_count = 0;
int anchor_next = 0;
int64_t floor_sample = 0;  // what is heard until the first buffer of a start or seek plays
bool paused = false;
bool output_open = false;
bool backlogged = false;
uint32_t paused_at_ms = 0;
uint32_t music_start_ms = 0;  // silent mode: platform ms at which sample 0 was due
int16_t pulled[LONGEST_PULL];
web_audio_cost cost{};

uint32_t platform_ms() { return uint32_t(emscripten_get_now()); }
// The output's rate; without audio the clock counts the song's own samples (the song map's).
int output_rate() { return output_mode == OUTPUT_U8_22050 ? OUTPUT_RATE_8_BIT : OUTPUT_RATE_16_BIT; }
int sample_bytes() { return output_mode == OUTPUT_S16_44100 ? 2 : 1; }

void forget_anchors() {
    anchor_count = 0;
    anchor_next = 0;
}

int open_web_audio(const pt_audiorequest& request) {
    // The mixer writes 16-bit mono for the page; other requests are not the page's.
    if (request.format != AUDIO_FORMAT_S16LSB || request.channels != 1) return 0;
    if (!open_pull_output(request.frequency, request.samples)) return 0;
    output_open = true;
    return 1;
}

void close_web_audio() {
    close_pull_output();
    output_open = false;
}

constexpr pt_audiodevice WEB_AUDIO{open_web_audio, close_web_audio};

}  // namespace

// The node's callback: `frames` samples of the song for the buffer that
// starts playing at context time `playback_time`, `queued_s` from now.
// Silence, the song standing still, while paused (a buffer asked for as the
// context suspends).
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* ombrolux_pull(int frames, double playback_time, double queued_s) {
    frames = std::clamp(frames, 0, LONGEST_PULL);
    if (queued_s > BACKLOG_S) backlogged = true;
    if (paused || output_mode != OUTPUT_S16_44100) {
        std::fill_n(pulled, frames, int16_t(0));
        return pulled;
    }
    const double begin = emscripten_get_now();
    if (cost.pulls == 0) cost.first_sample = pt_ticks.samples_done;
    anchors[anchor_next] = {playback_time, pt_ticks.samples_done};
    anchor_next = (anchor_next + 1) % ANCHORS;
    anchor_count = std::min(anchor_count + 1, ANCHORS);
    pt_audiocallback(nullptr, reinterpret_cast<uint8_t*>(pulled), frames * sample_bytes());
    const double spent = emscripten_get_now() - begin;
    ++cost.pulls;
    cost.pulled_samples += frames;
    cost.total_ms += spent;
    cost.max_ms = std::max(cost.max_ms, spent);
    return pulled;
}

// The desktop pushes its choice ("2": 44100 Hz) into standard input; reading
// standard input in a page would open a prompt, so the same word comes from memory.
int pt_choosedriver() {
    static char word[] = "2";
    std::FILE* in = fmemopen(word, 1, "r");
    if (!in) return 0;
    const int chosen = pt_choosedriverfrom(in, stdout, WEB_AUDIO);
    std::fclose(in);
    return chosen;
}

int pt_sdldriver(int rate) { return pt_audiodriver(rate, WEB_AUDIO); }

int pt_starttimer(int rate) {
    if (!pt_startclock(rate, platform_ms)) return 0;
    music_start_ms = platform_ms();
    cost = {};  // the page's figures describe this run only, a replay too
    paused = false;
    floor_sample = 0;
    backlogged = false;
    forget_anchors();
    if (output_mode != OUTPUT_SILENT && output_open) connect_pull_output();
    return 1;
}

void pt_stop() {
    if (output_mode == OUTPUT_SILENT) return;
    if (pt_driver.stop) pt_driver.stop();
    if (pt_driver.close) pt_driver.close();
}

bool web_open_audio() {
    if (pt_choosedriver()) return output_mode != OUTPUT_SILENT;
    pt_nosounddriver();
    return false;
}

bool web_audio_silent() { return output_mode == OUTPUT_SILENT; }

void web_clock_ticks() {
    if (paused || output_mode != OUTPUT_SILENT) return;
    pt_timertick(0);
}

web_audio_cost web_audio_costs() { return cost; }

// The context is suspended: what it holds stays where it is and plays on at
// the resume, so the sound continues from the moment last heard.
void web_audio_pause(bool pause) {
    if (pause == paused) return;
    paused = pause;
    if (pause) {
        paused_at_ms = platform_ms();
    } else {
        const uint32_t paused_ms = platform_ms() - paused_at_ms;
        music_start_ms += paused_ms;
        pt_ticks.tick_start += paused_ms;
    }
    if (output_mode != OUTPUT_SILENT) suspend_context(pause);
}

bool web_audio_paused() { return paused; }

bool web_audio_backlogged() { return backlogged && !paused; }

void web_audio_restart_at(int64_t sample) {
    backlogged = false;
    floor_sample = sample;
    music_start_ms = (paused ? paused_at_ms : platform_ms()) - uint32_t(sample * MS_PER_SECOND / output_rate());
    forget_anchors();
    if (output_mode != OUTPUT_SILENT && output_open) connect_pull_output();
}

int64_t web_samples_due() {
    const uint32_t now = paused ? paused_at_ms : platform_ms();
    return int64_t(now - music_start_ms) * output_rate() / MS_PER_SECOND;
}

web_heard web_sound_now() {
    if (output_mode == OUTPUT_SILENT) return {web_samples_due(), !paused};
    const double now = context_time_heard();
    if (now < 0 || paused) return {last_heard_sample(), false};
    // The latest buffer that has begun to play.
    const anchor* playing = nullptr;
    for (int k = 0; k < anchor_count; ++k) {
        const anchor& a = anchors[(anchor_next - 1 - k + ANCHORS) % ANCHORS];
        if (a.time <= now && (!playing || a.time > playing->time)) playing = &a;
    }
    if (!playing) return {floor_sample, false};
    // Buffers follow one another without gaps, so the sound runs on from the
    // latest one begun, as far as anything has been mixed.
    const int64_t heard = playing->sample + int64_t((now - playing->time) * output_rate());
    floor_sample = std::max(floor_sample, std::min(heard, pt_ticks.samples_done));
    return {floor_sample, heard < pt_ticks.samples_done};
}

int64_t last_heard_sample() { return floor_sample; }

