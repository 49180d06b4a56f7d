// The pattern notation's parsing and cell writing.
#include "assets/gen/music/score_tools.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Roots land in the twelve notes from this one up, 57 to 68, because root_above adds at most 11.
constexpr int ROOT_LOW_PAD = 57;   // A3
constexpr int ROOT_LOW_BASS = 24;  // C1
constexpr int GHOST_VOLUME_SHARE = 3;  // ghosts and soft hats at a third

// Ends the whole generator, so a bad score never yields a module and callers need no error path
// after a failed check.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "ombrolux-gen-music: score: %s\n", what.c_str());
    std::exit(1);
}

// Splits on whitespace, so extra spaces in a notation string do no harm; an empty string gives no
// tokens and its caller writes nothing.
std::vector<std::string> tokens(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Returns semitones above C, 0 to 11, and leaves `at` on the first character not read: 1 after
// "D", 2 after "Bb". The letter may be in either case, but a flat is only a small b. The name must
// not be empty, as at(0) throws.
int pitch_class(const std::string& name, size_t& at) {
    static const int LETTER[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char c = char(std::toupper(static_cast<unsigned char>(name.at(0))));
    if (c < 'A' || c > 'G') fail("bad note name " + name);
    int pc = LETTER[c - 'A'];
    at = 1;
    // A flat adds 11 instead of taking 1 away, so the sum stays positive for the remainder: Cb is
    // 0 + 11 = 11, Bb is (11 + 11) % 12 = 10.
    if (at < name.size() && name[at] == 'b') pc += 11, ++at;
    else if (at < name.size() && name[at] == '#') pc += 1, ++at;
    return pc % 12;
}

struct chord {
    int pc;
    bool minor;
};
// Accepts a root and at most one "m". The length test rejects anything left over: "F#m" stops at
// 2, plus 1 equals its size of 3, while "Dm7" fails.
chord parse_chord(const std::string& symbol) {
    size_t at = 0;
    const int pc = pitch_class(symbol, at);
    const bool minor = at < symbol.size() && symbol[at] == 'm';
    if (at + (minor ? 1 : 0) != symbol.size()) fail("bad chord " + symbol);
    return {pc, minor};
}

// The lowest note of class `pc` that is not below `low`. For D (2) above 57: 57 % 12 is 9, (2 - 9
// + 12) % 12 is 5, giving 62. The added 12 is needed because C++ remainders of negative numbers
// are negative.
int root_above(int pc, int low) { return low + ((pc - low % 12) + 12) % 12; }
}  // namespace

int midi_of(const char* name) {
    const std::string n(name);
    size_t at = 0;
    const int pc = pitch_class(n, at);
    if (at >= n.size()) fail("note without octave " + n);
    const int octave = std::atoi(n.c_str() + at);
    // An octave number counts from C, so B#4 or Cb5 would cross; we use neither.
    return 12 * (octave + 1) + pc;
}

// The single place where notes enter the pattern; drums, line, chords, bass and roll all come
// through here, so its checks cover them. Without a volume to write, a command already in the cell
// survives.
void pattern_writer::note(int ch, int row, Instrument inst, int midi, int volume) {
    if (row < 0 || row >= ROWS || ch < 0 || ch >= CHANNELS) fail("cell outside the pattern");
    const Tuning t = tuning_of(inst);
    // Semitones away from the sample's tuned note become columns away from its tuned column: if
    // note 60 sat at column 36, note 62 would go to column 38.
    const int column = t.column + midi - t.midi;
    if (column < FIRST_COLUMN || column > LAST_COLUMN)
        fail("note " + std::to_string(midi) + " of sample " + std::to_string(int(inst)) + " is out of range");
    Cell& c = p.rows[size_t(row)][size_t(ch)];
    c.sample = inst;
    c.column = column;
    // At gain 100 the cell can stay without a command and the sample's own default applies. At any
    // other gain that default has to be written out, or it would escape the scaling.
    if (volume == KEEP_VOLUME && gain != 100) volume = default_volume_of(inst);
    if (volume >= 0) {
        c.command = CMD_VOLUME;
        c.param = std::min(volume * gain / 100, MAX_VOLUME);
    }
}

// A cell holds one command, so this replaces the earlier one, including a volume that note()
// wrote. `param` goes in as given, without `gain`.
void pattern_writer::fx(int ch, int row, int command, int param) {
    if (row < 0 || row >= ROWS || ch < 0 || ch >= CHANNELS) fail("cell outside the pattern");
    Cell& c = p.rows[size_t(row)][size_t(ch)];
    c.command = command;
    c.param = param;
}

// Upward speed goes in the high hex digit and downward speed in the low one: 2 gives 0x20, -2
// gives 0x02. Keep speed within -15..15 so that it stays in its digit.
void pattern_writer::slide(int ch, int from, int to, int speed) {
    const int param = speed > 0 ? (speed << 4) : -speed;
    for (int r = from; r < to; ++r) fx(ch, r, CMD_VOLUME_SLIDE, param);
}

// `steps` wraps round by remainder, so it needs at least one letter: "k..." over 16 rows kicks on
// rows 0, 4, 8 and 12. A dot leaves the cell untouched, and a space is rejected as an unknown
// step.
void pattern_writer::drums(int ch, int row, int rows, const char* steps, int volume) {
    const std::string s(steps);
    for (int i = 0; i < rows; ++i) {
        const char k = s[size_t(i) % s.size()];
        const int r = row + i;
        switch (k) {
        case 'k': note(ch, r, KICK, UNPITCHED, volume); break;
        case 's': note(ch, r, SNARE, UNPITCHED, volume); break;
        // These shares need a real volume: 40 gives ghosts 40 / 3 = 13 and soft hats 80 / 3 = 26,
        // but KEEP_VOLUME (-1) would divide to 0 and mute both.
        case 'g': note(ch, r, SNARE, UNPITCHED, volume / GHOST_VOLUME_SHARE); break;
        case 'h': note(ch, r, HAT, UNPITCHED, volume * 2 / GHOST_VOLUME_SHARE); break;
        case 'H': note(ch, r, HAT, UNPITCHED, volume); break;
        case 'o': note(ch, r, OPEN_HAT, UNPITCHED, volume); break;
        case 'c': note(ch, r, CRASH, UNPITCHED, volume); break;
        case '.': break;
        default: fail(std::string("unknown drum step ") + k);
        }
    }
}

// Each token moves on `step` rows whether or not it writes: "D5 - ^" at step 4 puts a note on row
// 0 and a cut on row 8. Holds and rests both write nothing.
void pattern_writer::line(int ch, int row, int step, Instrument inst, const char* notes, int volume) {
    int r = row;
    for (const std::string& t : tokens(notes)) {
        if (t == "^") fx(ch, r, CMD_VOLUME, 0);
        else if (t != "-" && t != ".") note(ch, r, inst, midi_of(t.c_str()), volume);
        r += step;
    }
}

void pattern_writer::chords(int ch, int row, int step, Instrument minor, Instrument major, const char* symbols,
                            int volume) {
    int r = row;
    for (const std::string& t : tokens(symbols)) {
        if (t == "^") fx(ch, r, CMD_VOLUME, 0);
        else if (t != "-" && t != ".") {
            const chord c = parse_chord(t);
            note(ch, r, c.minor ? minor : major, root_above(c.pc, ROOT_LOW_PAD), volume);
        }
        r += step;
    }
}

// Plays the whole rhythm once per symbol, so it spans symbols × rhythm tokens × step rows. Only
// the chord's root matters: "Dm" gives 26, and offsets "0 12" play 26 and 38.
void pattern_writer::bass(int ch, int row, int step, const char* symbols, const char* rhythm, int volume) {
    const std::vector<std::string> beat = tokens(rhythm);
    int r = row;
    for (const std::string& t : tokens(symbols)) {
        // A held symbol writes no notes, yet its rhythm is still walked so that later symbols keep
        // their rows.
        const int root = t == "-" ? -1 : root_above(parse_chord(t).pc, ROOT_LOW_BASS);
        for (const std::string& b : beat) {
            if (root >= 0 && b != "." && b != "-") note(ch, r, BASS, root + std::atoi(b.c_str()), volume);
            r += step;
        }
    }
}

void pattern_writer::volume(int ch, int row, int v) { fx(ch, row, CMD_VOLUME, std::min(v * gain / 100, MAX_VOLUME)); }

// Call it after the notes and effects it must respect. Rows are read here before any bounds check,
// so the range must lie inside the pattern. From 64 to 0 over rows 0 to 16, row 4 gets 64 - 64 * 4
// / 16 = 48.
void pattern_writer::ramp(int ch, int from, int to, int from_volume, int to_volume) {
    for (int r = from; r <= to; ++r) {
        if (p.rows[size_t(r)][size_t(ch)].command != CMD_NONE) continue;
        volume(ch, r, from_volume + (to_volume - from_volume) * (r - from) / std::max(1, to - from));
    }
}

// Replaces the commands on these rows; start after the note's row if that note carries a volume.
void pattern_writer::vibrato(int ch, int from, int to, int param) {
    for (int r = from; r < to; ++r) fx(ch, r, CMD_VIBRATO, param);
}

void pattern_writer::rest(int ch, int from, int to) {
    for (int r = from; r < to; ++r) p.rows[size_t(r)][size_t(ch)] = Cell{};
}

void pattern_writer::roll(int ch, int row, int rows, Instrument inst, int midi, int from_volume, int to_volume,
                          int ticks) {
    // One hit a row with a rising volume command, then the last rows retriggered
    // every `ticks` ticks at the top volume. The notes after the first name no
    // sample, so they keep the volume the commands set instead of the default.
    constexpr int RETRIGGERED_ROWS = 4;
    for (int i = 0; i < rows; ++i) {
        const int r = row + i;
        note(ch, r, inst, midi);
        if (i > 0) p.rows[size_t(r)][size_t(ch)].sample = 0;
        // With 16 rows from 0 to 60, row 6 gets 60 * 6 / 12 = 30 and the last four retrigger. The
        // i == 0 case gives even a roll of four rows or fewer its starting volume, and max keeps
        // the divisor above zero. Both branches replace any default volume note() wrote under a
        // changed gain.
        if (i < rows - RETRIGGERED_ROWS || i == 0)
            volume(ch, r, from_volume + (to_volume - from_volume) * i / std::max(1, rows - RETRIGGERED_ROWS));
        else
            fx(ch, r, CMD_EXTENDED, EXT_RETRIGGER | ticks);
    }
}
