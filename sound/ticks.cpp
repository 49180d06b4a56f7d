// When the replayer's ticks happen: in the audio callback, between the
// samples they govern, or on the silent timer.
#include "sound/ticks.h"

#include <algorithm>
#include <atomic>

#include "core/software_volume.h"
#include "core/time_units.h"
#include "sound/loader.h"
#include "sound/mixer.h"
#include "sound/pt_driver.h"
#include "sound/replayer.h"

pt_tickstate pt_ticks{.tick = pt_tick, .frame_samples = 1};

namespace {


// A sample's age is the number of age updates since the one that last saw
// it struck: one counter goes up per tick, and a strike writes only its own
// entry. Each word is written only by the tick thread and read whole by any.
std::atomic<int> age_updates{0};
struct age_word {
    std::atomic<int> struck_at{-SAMPLE_AGE_START};
};
age_word sample_ages[MAX_SAMPLES];

// A converted pattern cell: sample number, note index, command, parameter.
namespace converted_cell {
constexpr int BYTES = 4;
constexpr int SAMPLE = 0;
constexpr int NOTE = 1;
constexpr int COMMAND = 2;
constexpr int PARAMETER = 3;
}  // namespace converted_cell
constexpr int COMMAND_TONE_PORTAMENTO = 3;
constexpr int COMMAND_PORTAMENTO_VOLUME_SLIDE = 5;
// A note that only sets a portamento target does not strike the sample. The
// other exclusion is note index 0, the lowest note, not "no note": cells
// without a note (index 84) do count as naming their sample (yes, on purpose:
// the ages say when a sample was last named on a row's first tick).
constexpr int NOTE_NOT_STRIKING = 0;

int rate_of_mode(int mode) { return mode == OUTPUT_U8_22050 ? OUTPUT_RATE_8_BIT : OUTPUT_RATE_16_BIT; }

constexpr int TEMPO_TICK_NUMERATOR = 5;    // a tick lasts 5 / (2 x tempo) seconds
constexpr int TEMPO_TICK_DENOMINATOR = 2;

void run_tick() {
    pt_ticks.tick();
    pt_updateages();
}

// A tick in the audio callback: with tracker timing the tick that reads a
// tempo command already lasts the new length.
void run_audio_tick() {
    run_tick();
    if (pt_ticks.follow_tempo)
        pt_ticks.tick_samples = pt_temposamples(rate_of_mode(output_mode), song_state.tempo);
    pt_ticks.carry_samples = pt_ticks.tick_samples;
}

void reset_ages() {
    age_updates.store(0, std::memory_order_relaxed);
    for (age_word& age : sample_ages) age.struck_at.store(-SAMPLE_AGE_START, std::memory_order_relaxed);
}

// ----- Saved moments of the song, for seeking -----
// A seek replays the song from its start. On the way it saves the whole
// state of the song, the voices, the tick source and the ages every so many
// frames (never more than CHECKPOINTS of them: when the table is full every
// other one goes and the spacing doubles), and a later seek of the same
// loaded song with the same settings starts from the last one before its
// target. A seek that watches the ticks replays them all.
constexpr int CHECKPOINTS = 64;
constexpr int64_t FIRST_CHECKPOINT_SPACING = int64_t(1) << 16;  // frames: 1.5 s at 44100 Hz

// What a saved state is valid for.
struct seek_key {
    unsigned loads;
    int output_mode, tick_rate, output_rate, master_volume, voice_count;
    bool follow_tempo;
    replay_timing timing;
    bool operator==(const seek_key&) const = default;
};

seek_key current_key() {
    return {song_loads, output_mode, pt_ticks.tick_rate, pt_mixer.output_rate, pt_mixer.master_volume,
            pt_mixer.voice_count, pt_ticks.follow_tempo, song_timing};
}

struct checkpoint {
    int64_t samples_done;
    uint64_t ticks;
    int tick_samples;
    pt_songstate song;
    pt_channel channels[MAX_CHANNELS];
    std::array<uint8_t, MAX_CHANNELS> pan;
    pt_voice pending[MAX_VOICES];
    pt_voice playing[MAX_VOICES];
    int current_voice;
    int age_updates;
    int struck_at[MAX_SAMPLES];
};

struct checkpoint_table {
    seek_key key{};
    int count = 0;
    int64_t spacing = FIRST_CHECKPOINT_SPACING;
    checkpoint saved[CHECKPOINTS];
};
checkpoint_table checkpoints;

void forget_checkpoints() {
    checkpoints.count = 0;
    checkpoints.spacing = FIRST_CHECKPOINT_SPACING;
}

// Called where a seek is about to run the tick at frame samples_done.
void save_checkpoint(uint64_t ticks) {
    checkpoint_table& t = checkpoints;
    const int64_t due = t.count == 0 ? t.spacing : t.saved[t.count - 1].samples_done + t.spacing;
    if (pt_ticks.samples_done < due) return;
    const seek_key key = current_key();
    if (!(key == t.key)) {
        forget_checkpoints();
        t.key = key;
        if (pt_ticks.samples_done < t.spacing) return;
    }
    pt_settlevoices();
    if (t.count == CHECKPOINTS) {
        for (int k = 0; k < CHECKPOINTS / 2; ++k) t.saved[k] = t.saved[2 * k + 1];
        t.count = CHECKPOINTS / 2;
        t.spacing *= 2;
    }
    checkpoint& c = t.saved[t.count++];
    c.samples_done = pt_ticks.samples_done;
    c.ticks = ticks;
    c.tick_samples = pt_ticks.tick_samples;
    c.song = song_state;
    // Only the channels and voices the song uses change while it plays.
    const int channels = std::clamp(loaded_song.channels, 0, MAX_CHANNELS);
    const int voices = std::clamp(pt_mixer.voice_count, 0, MAX_VOICES);
    std::copy(song_channels, song_channels + channels, c.channels);
    c.pan = default_pan;
    std::copy(pt_mixer.pending_voices, pt_mixer.pending_voices + voices, c.pending);
    std::copy(pt_mixer.playing_voices, pt_mixer.playing_voices + voices, c.playing);
    c.current_voice = pt_mixer.current_voice;
    c.age_updates = age_updates.load(std::memory_order_relaxed);
    for (int s = 0; s < MAX_SAMPLES; ++s) c.struck_at[s] = sample_ages[s].struck_at.load(std::memory_order_relaxed);
}

// The last saved state at or before `target`, or null.
const checkpoint* checkpoint_before(int64_t target) {
    const checkpoint_table& t = checkpoints;
    if (!(current_key() == t.key)) return nullptr;
    const checkpoint* found = nullptr;
    for (int k = 0; k < t.count && t.saved[k].samples_done <= target; ++k) found = &t.saved[k];
    return found;
}

void restore(const checkpoint& c, uint64_t& ticks) {
    pt_ticks.samples_done = c.samples_done;
    pt_ticks.carry_samples = 0;
    pt_ticks.tick_samples = c.tick_samples;
    ticks = c.ticks;
    song_state = c.song;
    const int channels = std::clamp(loaded_song.channels, 0, MAX_CHANNELS);
    const int voices = std::clamp(pt_mixer.voice_count, 0, MAX_VOICES);
    std::copy(c.channels, c.channels + channels, song_channels);
    default_pan = c.pan;
    std::copy(c.pending, c.pending + voices, pt_mixer.pending_voices);
    std::copy(c.playing, c.playing + voices, pt_mixer.playing_voices);
    std::fill(std::begin(pt_mixer.deferred), std::end(pt_mixer.deferred), 0);
    pt_mixer.current_voice = c.current_voice;
    age_updates.store(c.age_updates, std::memory_order_relaxed);
    for (int s = 0; s < MAX_SAMPLES; ++s) sample_ages[s].struck_at.store(c.struck_at[s], std::memory_order_relaxed);
    pt_publishpos(song_state.orderpos, song_state.row);
}

bool pair_matches(int low, int high, int value) { return high < 0 || (low <= value && value <= high); }

}  // namespace

int pt_temposamples(int output_rate, int tempo) {
    return int(int64_t(output_rate) * TEMPO_TICK_NUMERATOR / (int64_t(TEMPO_TICK_DENOMINATOR) * tempo));
}

int pt_startclock(int rate, uint32_t (*clock)()) {
    if (rate <= 0) return 0;
    const int samples = rate_of_mode(output_mode) / rate;
    if (output_mode == OUTPUT_SILENT) {
        if (rate > MS_PER_SECOND) return 0;  // the timer period would be 0 ms
    } else if (samples < 1 || samples > AUDIO_BUFFER_SAMPLES) {
        return 0;  // a tick must be at least one sample and fit in one buffer
    }
    pt_ticks.clock = clock;
    pt_ticks.tick_start = clock ? clock() : 0;
    pt_ticks.tick_rate = rate;
    pt_ticks.tick_interval = MS_PER_SECOND / rate;
    pt_ticks.tick_samples = samples;
    pt_ticks.carry_samples = 0;
    pt_ticks.timer_ticks = 0;
    pt_ticks.samples_done = 0;
    pt_publishmixed(0);
    reset_ages();
    forget_checkpoints();
    return 1;
}

int64_t pt_seek(int64_t target, pt_tickwatch on_tick, void* user) {
    if (target <= 0 || loaded_song.channels == 0) target = 0;
    uint64_t ticks = 0;
    const checkpoint* start = on_tick || target == 0 ? nullptr : checkpoint_before(target);
    if (start) {
        restore(*start, ticks);
    } else {
        pt_rewindsong();
        pt_resetvoices();
        pt_publishpos(song_state.orderpos, song_state.row);
        reset_ages();
        pt_ticks.carry_samples = 0;
        pt_ticks.samples_done = 0;
    }
    const auto tick = [&] {
        run_audio_tick();
        ++ticks;
        return !on_tick || on_tick(user);
    };
    // The same steps as pt_audiocallback over one long buffer.
    bool going = true;
    while (pt_ticks.samples_done < target) {
        if (pt_ticks.carry_samples == 0) {
            save_checkpoint(ticks);
            going = tick();
            if (!going) break;
        }
        const int k = int(std::min<int64_t>(pt_ticks.carry_samples, target - pt_ticks.samples_done));
        pt_deferadvance(k);
        pt_ticks.samples_done += k;
        pt_ticks.carry_samples -= k;
    }
    if (going && pt_ticks.samples_done > 0 && pt_ticks.carry_samples == 0) tick();
    pt_settlevoices();  // for hosts that read the playing voices (a mix would settle them too)
    pt_publishmixed(pt_ticks.samples_done);
    // The silent timer goes on from the ticks run here: tick k falls due k /
    // tick_rate seconds after its start.
    if (output_mode == OUTPUT_SILENT && pt_ticks.clock && pt_ticks.tick_rate > 0) {
        pt_ticks.timer_ticks = ticks;
        const uint64_t since = ticks == 0 ? 0 : (ticks - 1) * MS_PER_SECOND / uint64_t(pt_ticks.tick_rate);
        pt_ticks.tick_start = pt_ticks.clock() - uint32_t(since);
    }
    return pt_ticks.samples_done;
}

int pt_startoffline(int rate) { return output_mode != OUTPUT_SILENT && pt_startclock(rate, nullptr); }

uint32_t pt_elapsed() {
    if (!pt_ticks.clock || pt_ticks.tick_interval <= 0) return 0;
    return (pt_ticks.clock() - pt_ticks.tick_start) / uint32_t(pt_ticks.tick_interval);
}

// Tick, then mix up to the next tick: every tick runs just before the first
// sample it governs, whatever the buffer size. A buffer that ends on a tick
// boundary runs the next tick at its end and carries all of that tick's samples.
void pt_audiocallback(void*, uint8_t* stream, int bytes) {
    if (output_mode == OUTPUT_SILENT || pt_ticks.tick_samples <= 0) return;
    const int sixteen = output_mode == OUTPUT_S16_44100;
    const int frame_bytes = (sixteen ? 2 : 1) * pt_ticks.frame_samples;
    const int count = bytes / frame_bytes;
    int done = 0;
    while (done < count) {
        if (pt_ticks.carry_samples == 0) run_audio_tick();
        const int k = std::min(pt_ticks.carry_samples, count - done);
        if (pt_ticks.frame_samples == 2)
            pt_mixstereo(stream + done * frame_bytes, k, sixteen);
        else
            pt_mixmono(stream + done * frame_bytes, k, sixteen);
        done += k;
        pt_ticks.carry_samples -= k;
    }
    if (pt_ticks.carry_samples == 0) run_audio_tick();
    pt_ticks.samples_done += count;
    pt_publishmixed(pt_ticks.samples_done);
    const int samples = count * pt_ticks.frame_samples;
    if (sixteen)
        apply_software_volume_s16(reinterpret_cast<int16_t*>(stream), samples);
    else
        apply_software_volume_u8(stream, samples);
}

// SDL rounds timer periods up to 10 ms (an 18 ms timer fires every 20), so the
// ticks are counted against the clock: tick k is due k / tick_rate seconds
// after the start, and a late timer call runs every tick that has fallen due.
uint32_t pt_timertick(uint32_t interval) {
    if (output_mode != OUTPUT_SILENT || !pt_ticks.clock || pt_ticks.tick_rate <= 0) return interval;
    const uint32_t since_start = pt_ticks.clock() - pt_ticks.tick_start;
    const uint64_t due = uint64_t(since_start) * uint64_t(pt_ticks.tick_rate) / MS_PER_SECOND + 1;
    while (pt_ticks.timer_ticks < due) {
        run_tick();
        ++pt_ticks.timer_ticks;
    }
    return interval;
}

int pt_sampleage(int sample) {
    if (sample < 0 || sample >= MAX_SAMPLES) return 0;
    return age_updates.load(std::memory_order_relaxed) - sample_ages[sample].struck_at.load(std::memory_order_relaxed);
}

namespace {

void update_ages(int tick, const uint8_t* rowptr, int channels) {
    const int now = age_updates.load(std::memory_order_relaxed) + 1;
    age_updates.store(now, std::memory_order_relaxed);
    if (tick != 0 || !rowptr) return;
    channels = std::clamp(channels, 0, MOMENT_CHANNELS);
    for (int i = 0; i < channels; ++i) {
        const uint8_t* cell = rowptr + converted_cell::BYTES * i;
        const int command = cell[converted_cell::COMMAND];
        const int sample = cell[converted_cell::SAMPLE];
        if (cell[converted_cell::NOTE] == NOTE_NOT_STRIKING || command == COMMAND_TONE_PORTAMENTO ||
            command == COMMAND_PORTAMENTO_VOLUME_SLIDE || sample >= MAX_SAMPLES)
            continue;
        sample_ages[sample].struck_at.store(now, std::memory_order_relaxed);
    }
}

}  // namespace

void pt_updateages() { update_ages(song_state.tick, song_state.rowptr, loaded_song.channels); }

void pt_updateagesat(const pt_moment& moment) { update_ages(moment.tick, moment.rowptr, moment.channels); }

int pt_matchevent(const pt_event& event) { return pt_matchmoment(event, pt_currentmoment()); }

int pt_matchmoment(const pt_event& e, const pt_moment& m) {
    if (e.row_modulus == 0 || !m.rowptr) return 0;
    const unsigned remainder = unsigned(m.row) % unsigned(e.row_modulus);
    const int channels = std::clamp(m.channels, 0, MOMENT_CHANNELS);
    for (int i = 0; i < channels; ++i) {
        const uint8_t* cell = m.rowptr + converted_cell::BYTES * i;
        if (pair_matches(e.channel_low, e.channel_high, i) &&
            pair_matches(e.sample_low, e.sample_high, m.channel_sample[i]) &&
            pair_matches(e.command_low, e.command_high, cell[converted_cell::COMMAND]) &&
            pair_matches(e.parameter_low, e.parameter_high, cell[converted_cell::PARAMETER]) &&
            pair_matches(e.order_low, e.order_high, m.orderpos) &&
            pair_matches(e.row_remainder_low, e.row_remainder_high, int(remainder)) &&
            pair_matches(e.tick_low, e.tick_high, m.tick))
            return 1;
    }
    return 0;
}
