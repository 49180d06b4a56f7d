// A small notation for writing patterns: notes by name, drum steps by letter,
// chords by symbol. Everything checks that notes stay in columns 24..59.
#pragma once
#include "assets/gen/music/instruments.h"
#include "assets/gen/music/module_format.h"

constexpr int ROWS_PER_BAR = 16;
constexpr int KEEP_VOLUME = -1;

struct pattern_writer {
    Pattern& p;
    // Loudness of the section in percent: every volume the writer puts down
    // is scaled by it, and notes without a volume get their default scaled.
    int gain = 100;

    // A note (MIDI number) of `inst`, with a volume command when volume ≥ 0.
    void note(int ch, int row, Instrument inst, int midi, int volume = KEEP_VOLUME);
    // An effect command in a cell, keeping its note.
    void fx(int ch, int row, int command, int param);
    void volume(int ch, int row, int v);
    // Volume slide on rows [from, to): positive speed up, negative down
    // (per tick; five ticks a row move the volume).
    void slide(int ch, int from, int to, int speed);

    // Drum steps, one letter a row, repeated from `row` for `rows` rows:
    //   k kick, s snare, g ghost snare, h hat, H loud hat, o open hat,
    //   c kick+crash, . nothing. Hits get `volume` (ghosts and soft hats less).
    void drums(int ch, int row, int rows, const char* steps, int volume);

    // Notes by name ("D5", "Bb4", "C#3"), `step` rows each; "-" holds the
    // previous note, "." leaves the row empty, "^" cuts the note (C00).
    void line(int ch, int row, int step, Instrument inst, const char* notes, int volume = KEEP_VOLUME);

    // Chord symbols ("Dm", "Bb", "F#m", "-" hold), `step` rows each, played by
    // the minor or major chord sample; roots sit between A3 and G#4.
    void chords(int ch, int row, int step, Instrument minor, Instrument major, const char* symbols,
                int volume = KEEP_VOLUME);

    // A bass line: for each chord symbol, `rhythm` (space-separated semitone
    // offsets above the root, "." rests, "-" holds) at `step` rows a token.
    // Roots sit between C1 and B1.
    void bass(int ch, int row, int step, const char* symbols, const char* rhythm, int volume = KEEP_VOLUME);

    // A volume command on every row of [from, to] whose cell has no command
    // yet, moving in a straight line: for fades slower than a slide allows.
    void ramp(int ch, int from, int to, int from_volume, int to_volume);
    // Vibrato (4xy) on rows [from, to).
    void vibrato(int ch, int from, int to, int param);
    // Empties the cells of rows [from, to).
    void rest(int ch, int from, int to);

    // A roll of `inst` at `midi` from `row` for `rows` rows rising from one
    // volume to another, its last rows retriggered every `ticks` ticks.
    void roll(int ch, int row, int rows, Instrument inst, int midi, int from_volume, int to_volume, int ticks);
};

int midi_of(const char* name);  // "D5" → 74
