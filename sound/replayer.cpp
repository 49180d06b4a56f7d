// The replayer owns the song state and the channels; every decision it makes
// reaches the voices through pt_driver.
#include "sound/replayer.h"

#include <algorithm>

#include "core/shared_rand.h"
#include "sound/loader.h"
#include "sound/period_table.h"
#include "sound/pt_driver.h"
#include "sound/songpos.h"

pt_songstate song_state;
replay_timing song_timing = replay_timing::demo;
pt_channel song_channels[MAX_CHANNELS];

// floor(255 * sin(i * pi / 32)) for the first half, negated for the second.
const int16_t wave_sine[WAVE_POINTS] = {
    0,    24,   49,   74,   97,   120,  141,  161,  180,  197,  212,  224,  235,  244,  250,  253,
    255,  253,  250,  244,  235,  224,  212,  197,  180,  161,  141,  120,  97,   74,   49,   24,
    0,    -24,  -49,  -74,  -97,  -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97,  -74,  -49,  -24,
};
int16_t wave_rampdown[WAVE_POINTS];
// This system's square: silent quarters between the high and the low one.
const int16_t wave_square[WAVE_POINTS] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256,
};
int16_t wave_random[WAVE_POINTS];

constexpr std::array<uint8_t, MAX_CHANNELS> DEFAULT_PAN_AT_START = {
    7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7,
};
std::array<uint8_t, MAX_CHANNELS> default_pan = DEFAULT_PAN_AT_START;
unsigned song_loads = 0;

namespace {

constexpr int INITIAL_SPEED = 6;
constexpr int MAX_SPEED = 31;            // larger Fxx values are tempos (demo timing ignores them)
constexpr int PAN_STEP = 16;             // pan byte -> pan 0..255
constexpr int OFFSET_STEP = 256;         // 9xx moves in steps of 256 bytes
constexpr int MODULATION_SCALE = 127;    // waveform x depth / 127
constexpr int RAMP_TOP = 255;
constexpr int RAMP_STEP = 8;
constexpr int RANDOM_SPAN = 511;         // random entries are -256..254
constexpr int RANDOM_BOTTOM = 256;
constexpr int ARPEGGIO_STEPS = 3;
constexpr int VOLUME_SLIDE_UP_ABOVE = 15;
constexpr int DIGIT_BITS = 4;                // a parameter is two 4-bit digits, x and y
constexpr int DIGIT_MASK = (1 << DIGIT_BITS) - 1;  // Axy: a non-zero x slides up, else y slides down

const int16_t* const waveforms[WAVEFORMS] = {wave_sine, wave_rampdown, wave_square, wave_random};

enum command {
    CMD_ARPEGGIO, CMD_SLIDE_UP, CMD_SLIDE_DOWN, CMD_TONE_PORTA,
    CMD_VIBRATO, CMD_PORTA_VOLSLIDE, CMD_VIBRATO_VOLSLIDE, CMD_TREMOLO,
    CMD_SET_PAN, CMD_SAMPLE_OFFSET, CMD_VOLSLIDE, CMD_POSITION_JUMP,
    CMD_SET_VOLUME, CMD_PATTERN_BREAK, CMD_EXTENDED, CMD_SET_SPEED,
};

enum extended_command {
    EXT_FILTER, EXT_FINE_SLIDE_UP, EXT_FINE_SLIDE_DOWN, EXT_GLISSANDO,
    EXT_VIBRATO_WAVE, EXT_FINETUNE, EXT_PATTERN_LOOP, EXT_TREMOLO_WAVE,
    EXT_SET_PAN, EXT_RETRIGGER, EXT_FINE_VOLUME_UP, EXT_FINE_VOLUME_DOWN,
    EXT_NOTE_CUT, EXT_NOTE_DELAY, EXT_PATTERN_DELAY, EXT_INVERT_LOOP,
};

struct cell {
    int sample;   // 0 = none
    int note;     // 0..83, NOTE_NONE = none
    int command;
    int param;
    int x() const { return param >> DIGIT_BITS; }
    int y() const { return param & DIGIT_MASK; }
    bool has_note() const { return note < NOTE_NONE; }
    bool is_extended(extended_command e) const { return command == CMD_EXTENDED && x() == e; }
};

cell read_cell(const uint8_t* at) {
    return {at[CELL_SAMPLE], at[CELL_NOTE], at[CELL_COMMAND], at[CELL_PARAM]};
}

int channel_index(const pt_channel& ch) { return int(&ch - song_channels); }

// Arpeggio offsets can carry a note past the table; they stop at its last column.
int period_of(int finetune, int note) { return period_table[finetune][std::min(note, NOTE_NONE)]; }

int clamp_volume(int v) { return std::clamp(v, 0, MAX_VOLUME); }

// A tick ending on the speed's last tick also catches parameters the row never reaches.
bool due_on_this_tick(int y) {
    const pt_songstate& s = song_state;
    return y == s.tick || (s.tick == s.speed - 1 && y >= s.speed);
}

// Where a note starts the voice: at the offset a 9xx without a note left for
// it (once), else at the sample's start.
unsigned take_next_offset(pt_channel& ch) {
    const unsigned offset = unsigned(ch.nextoffset);
    ch.nextoffset = 0;
    return offset;
}

void trigger(pt_channel& ch, int note) {
    ch.period = period_of(ch.finetune, note);
    pt_driver.setvolume(ch.volume);
    pt_driver.setperiod(ch.period);
    pt_driver.setpos(take_next_offset(ch));
}

// ---- first-tick effects ----

void arpeggio_start(pt_channel& ch, const cell& c) {
    if (c.param != 0) pt_driver.setperiod(period_of(ch.finetune, ch.note));
}

void set_pan(pt_channel& ch, const cell& c) {
    ch.pan = c.param;
    pt_driver.setpan(c.param);
}

// With a note the voice starts there. Without one it plays on, or stays
// ended: the offset waits for the channel's next note, as trackers take it.
void sample_offset(pt_channel& ch, const cell& c) {
    if (c.has_note())
        pt_driver.setpos(unsigned(c.param * OFFSET_STEP));
    else
        ch.nextoffset = c.param * OFFSET_STEP;
}

void position_jump(pt_channel&, const cell& c) {
    if (song_timing == replay_timing::tracker) song_state.breakrow = 0;
    song_state.orderpos = c.param - 1;
    song_state.row = LAST_ROW;
}

// Stored as given (up to 255): only slides limit the volume.
void set_volume(pt_channel& ch, const cell& c) {
    ch.volume = c.param;
    pt_driver.setvolume(c.param);
}

// Rows past the pattern's end start the next pattern at its top.
void pattern_break(pt_channel&, const cell& c) {
    const int target = 10 * c.x() + c.y();
    song_state.breakrow = target > LAST_ROW ? 0 : target;
    song_state.row = LAST_ROW;
}

void set_speed(pt_channel&, const cell& c) {
    if (song_timing == replay_timing::demo) {
        if (c.param <= MAX_SPEED) song_state.speed = c.param;
    } else if (c.param >= MIN_TEMPO) {
        song_state.tempo = c.param;
    } else if (c.param != 0) {
        song_state.speed = c.param;
    }
}

// The fine slides and fine volume steps move by 1 whatever y is.
void fine_slide_up(pt_channel& ch, const cell&) {
    if (ch.period > PERIOD_MIN) pt_driver.setperiod(--ch.period);
}

void fine_slide_down(pt_channel& ch, const cell&) {
    if (ch.period < PERIOD_MAX) pt_driver.setperiod(++ch.period);
}

void set_glissando(pt_channel& ch, const cell& c) { ch.glissando = c.y(); }

void vibrato_wave(pt_channel& ch, const cell& c) {
    if (c.y() <= WAVEFORMS - 1) ch.vibpos = 0;
    song_state.vibwave = waveforms[c.y() & (WAVEFORMS - 1)];
}

void tremolo_wave(pt_channel& ch, const cell& c) {
    if (c.y() <= WAVEFORMS - 1) ch.trempos = 0;
    song_state.tremwave = waveforms[c.y() & (WAVEFORMS - 1)];
}

void set_finetune(pt_channel& ch, const cell& c) { ch.finetune = c.y(); }

void pattern_loop(pt_channel& ch, const cell& c) {
    if (c.y() == 0) {
        ch.loopstart = song_state.row;
        return;
    }
    if (ch.loopcount == 0) {
        ch.loopcount = c.y();
    } else if (--ch.loopcount == 0) {
        return;
    }
    song_state.row = ch.loopstart - 1;
}

// Rewrites the channel's default pan byte; the channel's own pan stays.
void default_pan_set(pt_channel& ch, const cell& c) {
    default_pan[channel_index(ch)] = uint8_t(c.y());
    pt_driver.setpan(c.y() * PAN_STEP);
}

void fine_volume_up(pt_channel& ch, const cell&) {
    if (ch.volume <= MAX_VOLUME - 1) pt_driver.setvolume(++ch.volume);
}

void fine_volume_down(pt_channel& ch, const cell&) {
    if (ch.volume > 0) pt_driver.setvolume(--ch.volume);
}

void pattern_delay(pt_channel& ch, const cell& c) {
    // Tracker timing has one delay per row: a later channel's EEy replaces it.
    if (song_timing == replay_timing::tracker)
        for (pt_channel& other : song_channels) other.rowdelay = 0;
    ch.rowdelay = c.y();
}

void extended_start(pt_channel& ch, const cell& c) {
    switch (c.x()) {
        case EXT_FINE_SLIDE_UP: fine_slide_up(ch, c); break;
        case EXT_FINE_SLIDE_DOWN: fine_slide_down(ch, c); break;
        case EXT_GLISSANDO: set_glissando(ch, c); break;
        case EXT_VIBRATO_WAVE: vibrato_wave(ch, c); break;
        case EXT_FINETUNE: set_finetune(ch, c); break;
        case EXT_PATTERN_LOOP: pattern_loop(ch, c); break;
        case EXT_TREMOLO_WAVE: tremolo_wave(ch, c); break;
        case EXT_SET_PAN: default_pan_set(ch, c); break;
        case EXT_FINE_VOLUME_UP: fine_volume_up(ch, c); break;
        case EXT_FINE_VOLUME_DOWN: fine_volume_down(ch, c); break;
        case EXT_PATTERN_DELAY: pattern_delay(ch, c); break;
        default: break;  // E0y, E9y, ECy, EDy, EFy: nothing on the first tick
    }
}

void command_start(pt_channel& ch, const cell& c) {
    switch (c.command) {
        case CMD_ARPEGGIO: arpeggio_start(ch, c); break;
        case CMD_SET_PAN: set_pan(ch, c); break;
        case CMD_SAMPLE_OFFSET: sample_offset(ch, c); break;
        case CMD_POSITION_JUMP: position_jump(ch, c); break;
        case CMD_SET_VOLUME: set_volume(ch, c); break;
        case CMD_PATTERN_BREAK: pattern_break(ch, c); break;
        case CMD_EXTENDED: extended_start(ch, c); break;
        case CMD_SET_SPEED: set_speed(ch, c); break;
        default: break;  // the slides and modulations start on the next tick
    }
}

// A sample number sets volume, pan and sample; a note sets the pitch and,
// unless the command takes the note as a target or a delay, restarts the voice.
void start_row(pt_channel& ch, const cell& c) {
    if (c.sample != 0) {
        ch.sample = c.sample;
        ch.pan = default_pan[channel_index(ch)] * PAN_STEP;
        ch.volume = loaded_song.samples[c.sample].volume;
        ch.nextoffset = 0;  // a new sample starts from its beginning
        if (c.command != CMD_SET_VOLUME) pt_driver.setvolume(ch.volume);
        if (c.command != CMD_SET_PAN) pt_driver.setpan(ch.pan);
        pt_driver.setsample(c.sample);
    }
    if (c.has_note()) {
        ch.finetune = loaded_song.samples[ch.sample].finetune;
        ch.target = period_of(ch.finetune, c.note);
        const bool note_is_target = c.command == CMD_TONE_PORTA || c.command == CMD_PORTA_VOLSLIDE;
        if (!note_is_target && !c.is_extended(EXT_NOTE_DELAY)) {
            ch.period = ch.target;
            pt_driver.setperiod(ch.period);
            const unsigned from = take_next_offset(ch);
            if (c.command != CMD_SAMPLE_OFFSET) pt_driver.setpos(from);
            ch.note = c.note;
        }
    }
    command_start(ch, c);
}

// ---- later-tick effects ----

void arpeggio(pt_channel& ch, const cell& c) {
    if (c.param == 0) return;
    const int offsets[ARPEGGIO_STEPS] = {0, c.x(), c.y()};
    pt_driver.setperiod(period_of(ch.finetune, ch.note + offsets[song_state.tick % ARPEGGIO_STEPS]));
}

void slide_up(pt_channel& ch, const cell& c) {
    ch.period = std::max(ch.period - c.param, PERIOD_MIN);
    pt_driver.setperiod(ch.period);
}

void slide_down(pt_channel& ch, const cell& c) {
    ch.period = std::min(ch.period + c.param, PERIOD_MAX);
    pt_driver.setperiod(ch.period);
}

void slide_towards_target(pt_channel& ch) {
    if (ch.period < ch.target) ch.period = std::min(ch.period + ch.portaspeed, ch.target);
    else if (ch.period > ch.target) ch.period = std::max(ch.period - ch.portaspeed, ch.target);
}

// With glissando the voice plays the semitone at or below the sliding pitch.
int semitone_at_or_below(const pt_channel& ch) {
    int column = NOTE_NONE;
    while (column > 0 && period_table[ch.finetune][column] < ch.period) --column;
    return period_table[ch.finetune][column];
}

void tone_porta(pt_channel& ch, const cell& c) {
    if (c.param != 0) ch.portaspeed = c.param;
    slide_towards_target(ch);
    pt_driver.setperiod(ch.glissando != 0 ? semitone_at_or_below(ch) : ch.period);
}

void vibrate(pt_channel& ch) {
    pt_driver.setperiod(ch.period + song_state.vibwave[ch.vibpos] * ch.vibdepth / MODULATION_SCALE);
    ch.vibpos = (ch.vibpos + ch.vibspeed) & WAVE_POS_MASK;
}

void vibrato(pt_channel& ch, const cell& c) {
    if (c.y() != 0) ch.vibdepth = c.y();
    if (c.x() != 0) ch.vibspeed = c.x();
    vibrate(ch);
}

void volume_slide(pt_channel& ch, const cell& c) {
    ch.volume = clamp_volume(c.param > VOLUME_SLIDE_UP_ABOVE ? ch.volume + c.x() : ch.volume - c.y());
    pt_driver.setvolume(ch.volume);
}

// 5xy slides with the stored speed and never by semitones.
void porta_volume_slide(pt_channel& ch, const cell& c) {
    slide_towards_target(ch);
    pt_driver.setperiod(ch.period);
    volume_slide(ch, c);
}

void vibrato_volume_slide(pt_channel& ch, const cell& c) {
    vibrate(ch);
    volume_slide(ch, c);
}

void tremolo(pt_channel& ch, const cell& c) {
    if (c.y() != 0) ch.tremdepth = 2 * c.y();
    if (c.x() != 0) ch.tremspeed = c.x();
    const int v = ch.volume + song_state.tremwave[ch.trempos] * ch.tremdepth / MODULATION_SCALE;
    ch.trempos = (ch.trempos + ch.tremspeed) & WAVE_POS_MASK;
    pt_driver.setvolume(clamp_volume(v));
}

void retrigger(pt_channel& ch, const cell& c) {
    if (c.y() != 0 && c.has_note() && song_state.tick % c.y() == 0) trigger(ch, c.note);
}

// The channel keeps its volume: the voice stays silent until a sample number
// or a volume command sets it again.
void note_cut(pt_channel&, const cell& c) {
    if (due_on_this_tick(c.y())) pt_driver.setvolume(0);
}

void note_delay(pt_channel& ch, const cell& c) {
    if (!c.has_note() || !due_on_this_tick(c.y())) return;
    ch.note = c.note;
    trigger(ch, c.note);
}

void extended_later(pt_channel& ch, const cell& c) {
    switch (c.x()) {
        case EXT_RETRIGGER: retrigger(ch, c); break;
        case EXT_NOTE_CUT: note_cut(ch, c); break;
        case EXT_NOTE_DELAY: note_delay(ch, c); break;
        default: break;  // the other E commands act on the first tick only
    }
}

void command_later(pt_channel& ch, const cell& c) {
    switch (c.command) {
        case CMD_ARPEGGIO: arpeggio(ch, c); break;
        case CMD_SLIDE_UP: slide_up(ch, c); break;
        case CMD_SLIDE_DOWN: slide_down(ch, c); break;
        case CMD_TONE_PORTA: tone_porta(ch, c); break;
        case CMD_VIBRATO: vibrato(ch, c); break;
        case CMD_PORTA_VOLSLIDE: porta_volume_slide(ch, c); break;
        case CMD_VIBRATO_VOLSLIDE: vibrato_volume_slide(ch, c); break;
        case CMD_TREMOLO: tremolo(ch, c); break;
        case CMD_VOLSLIDE: volume_slide(ch, c); break;
        case CMD_EXTENDED: extended_later(ch, c); break;
        default: break;  // 8xx, 9xx, Bxx, Cxx, Dxy, Fxx act on the first tick only
    }
}

// Whether command_later can do anything with the cell: the commands of the
// first tick only, and an arpeggio of 000, do nothing on later ticks, so
// their channels need neither a voice chosen nor a look on those ticks.
bool acts_later(const cell& c) {
    switch (c.command) {
        case CMD_ARPEGGIO: return c.param != 0;
        case CMD_SET_PAN:
        case CMD_SAMPLE_OFFSET:
        case CMD_POSITION_JUMP:
        case CMD_SET_VOLUME:
        case CMD_PATTERN_BREAK:
        case CMD_SET_SPEED: return false;
        default: return true;
    }
}

// The position played after `orderpos`: past the song's end, the restart.
int order_after(const pt_song& song, int orderpos) {
    const int next = orderpos + 1;
    return next >= song.songlength ? song.restart : next;
}

// Moves the tick on; false when the tick is a held row boundary (pattern
// delay), on which nothing else happens.
bool advance() {
    pt_songstate& s = song_state;
    const pt_song& song = loaded_song;
    if (s.speed == 0) return true;  // halted: the row replays as its first tick
    if (s.tick + 1 < s.speed) {
        ++s.tick;
        return true;
    }
    s.tick = 0;
    bool held = false;
    // Only the song's channels ever hold a row (the others stay as a load leaves them).
    for (int i = 0; i < song.channels; ++i) {
        pt_channel& ch = song_channels[i];
        if (ch.rowdelay > 0) {
            --ch.rowdelay;
            held = true;
        }
    }
    if (held) return false;
    if (s.row + 1 <= LAST_ROW) {
        ++s.row;
        // A jump followed on its row by a loop leaves the row inside a
        // pattern but the order where the jump put it, which may lie before
        // or past the song: the jump's own target is played instead.
        if (s.orderpos < 0 || s.orderpos >= song.songlength) s.orderpos = order_after(song, s.orderpos);
    } else {
        s.row = s.breakrow;
        s.breakrow = 0;
        s.orderpos = order_after(song, s.orderpos);
        ++s.positions_started;
    }
    s.playing_order = s.orderpos;
    s.playing_row = s.row;
    ++s.rows_started;
    // Without a loaded song there is no pattern to point into.
    s.rowptr = song.channels == 0 ? nullptr
                                  : song.patterns[song.orders[s.orderpos]] +
                                        s.row * song.channels * CELL_BYTES;
    return true;
}

}  // namespace

namespace {

void reset_song_state() {
    for (pt_channel& ch : song_channels) ch = pt_channel{};
    song_state = pt_songstate{};
    song_state.orderpos = -1;
    song_state.row = LAST_ROW;
    song_state.speed = INITIAL_SPEED;
    song_state.tempo = DEFAULT_TEMPO;
    song_state.tick = INITIAL_SPEED - 1;
    song_state.breakrow = 0;
    song_state.vibwave = wave_sine;
    song_state.tremwave = wave_sine;
    for (int i = 0; i < WAVE_POINTS; ++i) wave_rampdown[i] = int16_t(RAMP_TOP - RAMP_STEP * i);
}

}  // namespace

// Every run starts from the loaded module's own state: the pan bytes an
// E8y of an earlier run rewrote start again from the table. The random
// waveform is drawn once per load.
void pt_initsong() {
    reset_song_state();
    default_pan = DEFAULT_PAN_AT_START;
    ++song_loads;
    for (int i = 0; i < WAVE_POINTS; ++i) wave_random[i] = int16_t(shared_rand() % RANDOM_SPAN - RANDOM_BOTTOM);
}

// A rewound song plays on with the waveform it was loaded with, and from the
// pan bytes a run starts with.
void pt_rewindsong() {
    reset_song_state();
    default_pan = DEFAULT_PAN_AT_START;
}

void pt_tick() {
    if (advance() && song_state.rowptr != nullptr) {
        const bool first = song_state.tick == 0;
        for (int i = 0; i < loaded_song.channels; ++i) {
            const cell c = read_cell(song_state.rowptr + i * CELL_BYTES);
            if (!first && !acts_later(c)) continue;
            pt_driver.selectvoice(i);
            if (first) start_row(song_channels[i], c);
            else command_later(song_channels[i], c);
        }
    }
    pt_publishpos(song_state.orderpos, song_state.row);
}

// What the sync aids of the tick source read of the song at this moment.
pt_moment pt_currentmoment() {
    pt_moment m{};
    m.orderpos = song_state.orderpos;
    m.row = song_state.row;
    m.tick = song_state.tick;
    m.channels = loaded_song.channels;
    m.rowptr = song_state.rowptr;
    static_assert(MOMENT_CHANNELS == MAX_CHANNELS);
    for (int i = 0; i < MAX_CHANNELS; ++i) m.channel_sample[i] = song_channels[i].sample;
    return m;
}
