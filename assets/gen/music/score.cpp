// The score: a dark piece in D minor at 135 beats a minute (four rows a beat,
// a pattern is four bars), written against the picture's timeline. Order
// positions and rows named in the comments are where the picture flashes,
// fades or changes; the accents land exactly there.
//
// Four channels are few, so long sounds get a channel to themselves while
// they ring: a crash goes where nothing follows it for a while, and the stab
// carries its own crash so the drums can keep their groove under it.
#include "assets/gen/music/score.h"

#include <algorithm>
#include <initializer_list>

#include "assets/gen/music/score_tools.h"

namespace {
// Channel roles: drums; hats, crashes, stabs and second voices; bass; harmony or lead.
constexpr int DRUMS = 0, PERC = 1, LOW = 2, HIGH = 3;

// Mix levels (volume commands, 0..64), set so four channels stay below
// clipping in our mixer at master volume 64.
constexpr int KICK_LEVEL = 46, SNARE_LEVEL = 42, HAT_LEVEL = 28, CRASH_LEVEL = 56;
constexpr int BASS_LEVEL = 30, PAD_LEVEL = 34, LEAD_LEVEL = 42, STAB_LEVEL = 56;
// Rolls into an accent stop below it and leave the row before it empty: a
// breath, so the strike stands out.
constexpr int ROLL_TOP = SNARE_LEVEL - 6;

// Section loudness in percent: the arc of the piece.
constexpr int INTRO = 100, SKULLS = 86, FOREST = 82, CRAWLERS = 80, GARGOYLE = 88, LETTERS = 86,
              CLIMAX = 110, PORTRAITS = 80, CATHEDRAL = 88, OUTRO = 100;

// Rows a stab or crash rings before the channel plays anything else.
constexpr int RING_ROWS = 8;

// The main theme, in two phrases of four bars over Dm Bb Gm A.
constexpr const char* THEME_1 =
    "D5 - A4 D5 E5 F5 - E5  D5 - - C5 D5 - Bb4 -  G4 - Bb4 D5 G5 - F5 E5  E5 - - - C#5 - A4 -";
constexpr const char* THEME_2 =
    "D5 - A4 D5 E5 F5 - G5  A5 - - G5 F5 - D5 -  Bb5 - A5 G5 F5 - E5 D5  E5 - - - A5 - - -";
constexpr const char* HOME = "Dm Bb Gm A";

constexpr const char* ROCK_BASS = "0 0 12 0 0 12 0 10";
constexpr const char* DRIVE_BASS = "0 0 0 0 0 0 12 0";
constexpr const char* BACKBEAT = "k...s...k.k.s...";
constexpr const char* EIGHTH_HATS = "H.h.H.h.H.h.H.ho";

void speed_row(pattern_writer& w) {
    w.fx(DRUMS, 0, CMD_SPEED, SONG_SPEED);
    w.fx(PERC, 0, CMD_SPEED, TEMPO_FOR_OTHER_PLAYERS);
}

// Stabs on `rows` (on the pad's root `midi`); the channel then rests while
// the last one rings.
void stabs(pattern_writer& w, std::initializer_list<int> rows, int midi, int volume) {
    for (int r : rows) w.note(PERC, r, STAB, midi, volume);
    const int last = *std::max_element(rows.begin(), rows.end());
    w.rest(PERC, last + 1, std::min(ROWS, last + 1 + RING_ROWS));
}

// A kick and crash on the second channel; the drums leave the row to it.
void crash(pattern_writer& w, int row, int volume) {
    w.rest(DRUMS, row, row + 1);
    w.note(PERC, row, CRASH, UNPITCHED, volume);
    w.rest(PERC, row + 1, std::min(ROWS, row + 1 + RING_ROWS));
}

// --- orders 0-2: the intro strip and the title ----------------------------------

Pattern intro_dawn() {  // order 0: out of silence; the strip fades in at row 32
    Pattern p;
    pattern_writer w{p, INTRO};
    w.note(LOW, 0, DRONE, midi_of("D3"));
    w.ramp(LOW, 0, 63, 6, 30);  // the drone grows under the fade-in
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, "Dm Dm Bb A");
    w.ramp(HIGH, 0, 40, 4, PAD_LEVEL - 4);
    w.ramp(HIGH, 41, 63, PAD_LEVEL - 4, PAD_LEVEL - 4);
    w.line(PERC, 32, 4, BELL, "D5 . A4 . F5 . E5 .", 30);
    speed_row(w);
    return p;
}

Pattern intro_red() {  // order 1: red tint from row 0, text at rows 0 and 32
    Pattern p;
    pattern_writer w{p, INTRO};
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, HOME, PAD_LEVEL);
    w.line(LOW, 0, 16, BASS, "D2 Bb1 G1 A1", 30);
    w.line(PERC, 0, 4, BELL, "D5 . F5 . A5 . G5 .  F5 . D5 . E5 . C#5 .", 30);
    w.note(DRUMS, 0, TIMPANI, midi_of("D2"), 40);
    w.note(DRUMS, 32, TIMPANI, midi_of("G2"), 36);
    w.roll(DRUMS, 56, 8, TIMPANI, midi_of("A2"), 16, 44, 3);
    return p;
}

Pattern intro_title() {  // order 2: to black at row 20, title hit at 32, white swell 50-63
    Pattern p;
    pattern_writer w{p, INTRO};
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, "Dm Bb", PAD_LEVEL);
    w.slide(HIGH, 20, 32, -2);
    w.drums(DRUMS, 0, 20, "k...k...k...k.k.", KICK_LEVEL - 10);
    w.drums(PERC, 0, 20, "..h...h...h...hh", HAT_LEVEL);
    w.bass(LOW, 0, 2, "Dm", DRIVE_BASS, BASS_LEVEL - 8);
    w.note(LOW, 16, BASS, midi_of("Bb1"), BASS_LEVEL - 8);
    w.volume(LOW, 20, 0);
    w.roll(DRUMS, 22, 9, SNARE, UNPITCHED, 8, ROLL_TOP, 3);
    // The title.
    w.note(DRUMS, 32, KICK, UNPITCHED, KICK_LEVEL);
    w.chords(HIGH, 32, 16, PAD_MINOR, PAD_MAJOR, "Dm A", PAD_LEVEL);
    w.bass(LOW, 32, 2, "Dm A", DRIVE_BASS, BASS_LEVEL);
    w.drums(DRUMS, 36, 20, "k...k...k...k...", KICK_LEVEL);
    w.drums(PERC, 40, 8, "h.H.h.H.", HAT_LEVEL);
    stabs(w, {32}, midi_of("D4"), STAB_LEVEL);
    w.note(PERC, 50, SWELL, UNPITCHED, 44);  // rises into the skulls' first beat
    w.roll(DRUMS, 56, 7, SNARE, UNPITCHED, 20, ROLL_TOP, 2);
    return p;
}

// --- orders 3-6: the skulls -------------------------------------------------------

void skull_groove(pattern_writer& w, int rows_of_drums) {
    w.drums(DRUMS, 0, rows_of_drums, BACKBEAT, KICK_LEVEL);
    w.drums(PERC, 0, rows_of_drums, EIGHTH_HATS, HAT_LEVEL);
    w.bass(LOW, 0, 2, HOME, ROCK_BASS, BASS_LEVEL);
}

Pattern skulls_enter() {  // order 3: out of the white swell; flashes at rows 32 and 34
    Pattern p;
    pattern_writer w{p, SKULLS};
    skull_groove(w, 64);
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, HOME, PAD_LEVEL);
    crash(w, 0, CRASH_LEVEL);
    stabs(w, {32, 34}, midi_of("G4"), STAB_LEVEL);
    w.drums(DRUMS, 60, 4, "s.ss", SNARE_LEVEL);
    return p;
}

Pattern skulls_theme() {  // orders 4 and 5: flashes at rows 0, 2, 32 and 34
    Pattern p;
    pattern_writer w{p, SKULLS};
    skull_groove(w, 64);
    w.line(HIGH, 0, 2, LEAD, THEME_1, LEAD_LEVEL);
    w.vibrato(HIGH, 50, 56, 0x53);
    stabs(w, {0, 2}, midi_of("D4"), STAB_LEVEL);
    stabs(w, {32, 34}, midi_of("G4"), STAB_LEVEL);
    w.drums(DRUMS, 56, 8, "k.s.s.ss", SNARE_LEVEL);
    return p;
}

Pattern skulls_break() {  // order 6: flashes 0/2 and 32/34, flicker from 48, white at 62
    Pattern p;
    pattern_writer w{p, SKULLS};
    skull_groove(w, 48);
    w.line(HIGH, 0, 2, LEAD, THEME_2, LEAD_LEVEL);
    w.vibrato(HIGH, 50, 56, 0x64);
    w.slide(HIGH, 57, 64, -2);
    stabs(w, {0, 2}, midi_of("D4"), STAB_LEVEL);
    stabs(w, {32, 34}, midi_of("G4"), STAB_LEVEL);
    // The picture flickers to black: the band drops out, the bass falls away
    // and a roll climbs to the white flash.
    w.note(LOW, 48, BASS, midi_of("A1"), BASS_LEVEL);
    for (int r = 50; r < 60; ++r) w.fx(LOW, r, CMD_SLIDE_DOWN, 0x04);
    w.volume(LOW, 60, 0);
    w.roll(DRUMS, 48, 13, SNARE, UNPITCHED, 10, ROLL_TOP, 2);
    stabs(w, {62}, midi_of("A3"), STAB_LEVEL);
    return p;
}

// --- orders 7-10: the forest -------------------------------------------------------

constexpr const char* FOREST_CHORDS = "Dm F C Gm";
constexpr const char* FOREST_DRUMS = "k.......s.....k.k.....k.s.......";
constexpr const char* HARP_ARPEGGIO =
    "D4 A4 D5 F5 A5 F5 D5 A4  F4 C5 F5 A5 F5 C5 A4 C5  C4 G4 C5 E5 G5 E5 C5 G4  G4 D5 G5 Bb5 G5 D5 Bb4 D5";

void forest_groove(pattern_writer& w, int rows) {
    w.drums(DRUMS, 0, rows, FOREST_DRUMS, KICK_LEVEL);
    w.bass(LOW, 0, 4, FOREST_CHORDS, "0 . 0 7", BASS_LEVEL);
}

Pattern forest_harp() {  // orders 7 and 8: the forest out of a white flash
    Pattern p;
    pattern_writer w{p, FOREST};
    forest_groove(w, 64);
    w.note(DRUMS, 0, CRASH, UNPITCHED, CRASH_LEVEL);  // the next drum is eight rows away
    w.line(HIGH, 0, 2, HARP, HARP_ARPEGGIO, 40);
    w.drums(PERC, 8, 56, "..h...h...h...hH", HAT_LEVEL);  // the flash's stab rings first
    return p;
}

Pattern forest_voice() {  // order 9: flash at row 0, blue from row 2
    Pattern p;
    pattern_writer w{p, FOREST};
    forest_groove(w, 64);
    stabs(w, {0, 2}, midi_of("D4"), STAB_LEVEL);
    w.line(HIGH, 0, 2, VOICE, "F5 - - - E5 - D5 -  C5 - - - A4 - - -  G4 - - - C5 - E5 -  D5 - - - - - - -", 44);
    w.line(PERC, 16, 2, HARP, "C5 F5 A5 F5", 30);
    w.line(PERC, 40, 2, HARP, "G5 E5 C5 G4", 30);
    w.line(PERC, 56, 2, HARP, "G5 D5 Bb4 G4", 30);
    return p;
}

Pattern forest_fade() {  // order 10: flash at row 0, to black from row 50
    Pattern p;
    pattern_writer w{p, FOREST};
    w.drums(DRUMS, 0, 48, FOREST_DRUMS, KICK_LEVEL);
    w.bass(LOW, 0, 4, "Bb F Gm A", "0 . 0 7", BASS_LEVEL);
    stabs(w, {0, 2}, midi_of("Bb3"), STAB_LEVEL);
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, "Bb F Gm A", PAD_LEVEL);
    w.line(PERC, 12, 2, HARP, "F5 D5 Bb4 F4 . . . .  . . A4 C5 F5 . . .  . . . . D5 Bb4 G4 D4", 30);
    w.note(DRUMS, 48, TIMPANI, midi_of("A2"), 40);
    w.slide(HIGH, 50, 64, -1);
    w.slide(LOW, 50, 64, -1);
    return p;
}

// --- orders 11-12: the crawlers ---------------------------------------------------

Pattern crawl_dark() {  // order 11: sparse and tense, red from row 0
    Pattern p;
    pattern_writer w{p, CRAWLERS};
    w.note(HIGH, 0, DRONE, midi_of("D3"));
    w.ramp(HIGH, 0, 40, 8, 28);
    w.drums(DRUMS, 0, 64, "k..k............", KICK_LEVEL - 14);  // a heartbeat
    w.note(LOW, 0, BASS, midi_of("D1"), 30);
    w.note(LOW, 32, BASS, midi_of("Eb1"), 30);
    w.note(PERC, 6, CLANG, midi_of("Eb5"), 30);
    w.note(PERC, 29, CLANG, midi_of("A4"), 26);
    w.note(PERC, 46, CLANG, midi_of("Eb5"), 30);
    w.note(PERC, 47, CLANG, midi_of("D5"), 22);
    w.line(PERC, 56, 6, BELL, "A4 Bb4", 24);
    return p;
}

Pattern crawl_rise() {  // order 12: a timpani roll to the flash at row 48, black from 54
    Pattern p;
    pattern_writer w{p, CRAWLERS};
    w.volume(HIGH, 0, 36);
    w.drums(DRUMS, 0, 32, "k..k............", KICK_LEVEL - 10);
    w.note(LOW, 0, BASS, midi_of("D1"), 32);
    w.note(LOW, 16, BASS, midi_of("Eb1"), 32);
    w.note(LOW, 32, BASS, midi_of("F1"), 34);
    w.line(PERC, 4, 4, CLANG, "Eb5 . . A4 . . Eb5 . D5", 26);
    w.roll(DRUMS, 32, 15, TIMPANI, midi_of("D2"), 12, 44, 2);
    // The flash.
    w.note(DRUMS, 48, KICK, UNPITCHED, KICK_LEVEL);
    stabs(w, {48}, midi_of("D4"), STAB_LEVEL);
    w.note(LOW, 48, BASS, midi_of("D1"), BASS_LEVEL);
    w.fx(LOW, 52, CMD_SLIDE_DOWN, 0x02);
    w.slide(LOW, 54, 64, -2);
    w.slide(HIGH, 48, 64, -1);
    w.roll(PERC, 58, 5, SNARE, UNPITCHED, 10, ROLL_TOP - 4, 3);
    return p;
}

// --- orders 13-17: the gargoyle ---------------------------------------------------

constexpr const char* GARGOYLE_DRUMS = "k.....k.s.....k.k.....k.s...s.s.";
constexpr const char* GARGOYLE_HATS = "H.hhH.hhH.hhH.ho";

// Text lines appear on rows 0, 2, 4, 6 and 16, 18, 20, 22: a rising stab on each.
void text_stabs(pattern_writer& w, const char* first, const char* second) {
    w.line(PERC, 0, 2, STAB, first, STAB_LEVEL - 8);
    w.line(PERC, 16, 2, STAB, second, STAB_LEVEL - 8);
}

Pattern gargoyle_rise() {  // orders 13 and 15: out of black; stacked text lines
    Pattern p;
    pattern_writer w{p, GARGOYLE};
    w.drums(DRUMS, 0, 64, GARGOYLE_DRUMS, KICK_LEVEL);
    text_stabs(w, "A3 C4 D4 F4", "G3 Bb3 Eb4 G4");
    w.drums(PERC, 32, 32, GARGOYLE_HATS, HAT_LEVEL);
    w.bass(LOW, 0, 2, "Dm Eb Dm A", ROCK_BASS, BASS_LEVEL);
    w.chords(HIGH, 0, 16, ORGAN_MINOR, ORGAN_MAJOR, "Dm Eb Dm A", PAD_LEVEL + 4);
    return p;
}

Pattern gargoyle_flash() {  // orders 14 and 16: text lines, flashes 32/34, black at 62
    Pattern p;
    pattern_writer w{p, GARGOYLE};
    w.drums(DRUMS, 0, 60, GARGOYLE_DRUMS, KICK_LEVEL);
    text_stabs(w, "G3 Bb3 D4 F4", "G3 Bb3 Eb4 G4");
    stabs(w, {32, 34}, midi_of("D4"), STAB_LEVEL);
    w.drums(PERC, 44, 18, "H.hhH.ho", HAT_LEVEL);
    w.bass(LOW, 0, 2, "Gm Eb Dm A", ROCK_BASS, BASS_LEVEL);
    w.line(HIGH, 0, 2, LEAD, "G5 - - - F5 - D5 -  Eb5 - - - D5 - Bb4 -  A4 - - - D5 - F5 -  E5 - - - C#5 - - -", LEAD_LEVEL);
    w.vibrato(HIGH, 57, 64, 0x43);
    w.drums(DRUMS, 60, 4, "s.ss", SNARE_LEVEL);
    w.note(PERC, 62, STAB, midi_of("A3"), STAB_LEVEL - 6);
    return p;
}

Pattern gargoyle_strike() {  // order 17: white strikes at 0/2 and 32/34, flicker from 48
    Pattern p;
    pattern_writer w{p, GARGOYLE};
    w.drums(DRUMS, 0, 48, GARGOYLE_DRUMS, KICK_LEVEL);
    w.drums(PERC, 0, 32, GARGOYLE_HATS, HAT_LEVEL);
    stabs(w, {0, 2}, midi_of("D4"), STAB_LEVEL);
    stabs(w, {32, 34}, midi_of("Eb4"), STAB_LEVEL);
    w.bass(LOW, 0, 2, "Dm Dm Eb -", DRIVE_BASS, BASS_LEVEL);
    w.chords(HIGH, 0, 16, ORGAN_MINOR, ORGAN_MAJOR, "Dm Dm Eb A", PAD_LEVEL + 4);
    // Flicker to black: only the organ's A, a low bass fall and the swell.
    w.note(LOW, 48, BASS, midi_of("A1"), BASS_LEVEL);
    for (int r = 50; r < 62; ++r) w.fx(LOW, r, CMD_SLIDE_DOWN, 0x03);
    w.note(PERC, 50, SWELL, UNPITCHED, 48);
    w.roll(DRUMS, 52, 11, SNARE, UNPITCHED, 12, ROLL_TOP, 2);
    return p;
}

// --- orders 18-21: the letters and the halftone climax --------------------------

Pattern letters() {  // orders 18 and 19: the bouncing letters
    Pattern p;
    pattern_writer w{p, LETTERS};
    w.drums(DRUMS, 0, 56, "k...s..kk...s...", KICK_LEVEL);
    w.drums(DRUMS, 56, 8, "k.s.sss.", SNARE_LEVEL);
    w.drums(PERC, 0, 64, "h.o.h.o.h.o.h.oH", HAT_LEVEL);
    crash(w, 0, CRASH_LEVEL);
    w.bass(LOW, 0, 2, "Dm C Bb C", "0 12 0 12 0 12 10 12", BASS_LEVEL);
    w.line(HIGH, 0, 2, LEAD, "A4 - D5 - F5 - A5 -  G5 - - - E5 - C5 -  D5 - F5 - Bb5 - A5 G5  G5 - - - - - E5 -",
           LEAD_LEVEL - 4);
    w.vibrato(HIGH, 50, 60, 0x43);
    return p;
}

// The halftone swells with every bar: each bar opens with a crash over a
// half-time beat, and the pad grows from quiet to full through it.
void climax_bar_swells(pattern_writer& w, const char* progression) {
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, progression, 10);
    for (int bar = 0; bar < 4; ++bar) {
        w.note(DRUMS, bar * ROWS_PER_BAR, CRASH, UNPITCHED, CRASH_LEVEL);
        w.slide(HIGH, bar * ROWS_PER_BAR + 1, bar * ROWS_PER_BAR + 6, 1);
    }
}
constexpr const char* HALF_TIME = "c.......s...k...";

Pattern climax_rise() {  // order 20
    Pattern p;
    pattern_writer w{p, CLIMAX};
    w.drums(DRUMS, 0, 64, HALF_TIME, KICK_LEVEL - 4);
    climax_bar_swells(w, "Dm Bb F C");
    w.bass(LOW, 0, 2, "Dm Bb F C", ROCK_BASS, BASS_LEVEL);
    w.line(PERC, 0, 2, LEAD, "D5 - A4 D5 E5 F5 - E5  D5 - - C5 D5 - F5 -  A5 - G5 F5 C5 - F5 -  E5 - - - G5 - - -",
           LEAD_LEVEL);
    w.vibrato(PERC, 57, 64, 0x53);
    return p;
}

Pattern climax_peak() {  // order 21: the top, into the portraits' white flash
    Pattern p;
    pattern_writer w{p, CLIMAX};
    w.drums(DRUMS, 0, 48, HALF_TIME, KICK_LEVEL - 4);
    climax_bar_swells(w, "Gm Bb A A");
    w.bass(LOW, 0, 2, "Gm Bb A A", ROCK_BASS, BASS_LEVEL);
    w.line(PERC, 0, 2, LEAD, "Bb5 - A5 G5 F5 - G5 A5  Bb5 - - A5 G5 - F5 -  E5 - - - A5 - - -  C#5 - E5 - A5 - - -",
           LEAD_LEVEL);
    w.vibrato(PERC, 57, 64, 0x64);
    w.drums(DRUMS, 52, 4, "k.s.", SNARE_LEVEL);
    w.roll(DRUMS, 56, 7, SNARE, UNPITCHED, 24, ROLL_TOP, 2);
    return p;
}

// --- orders 22-23: the portraits --------------------------------------------------

// Credits blink on rows 4-7, 12-15, …: the snare's backbeat lands on each blink.
constexpr const char* PORTRAIT_DRUMS = "k...s...k..ks...";

Pattern portraits_first() {  // order 22: white flash at 0, black at 40, portrait at 42
    Pattern p;
    pattern_writer w{p, PORTRAITS};
    w.drums(DRUMS, 0, 64, PORTRAIT_DRUMS, KICK_LEVEL);
    w.rest(DRUMS, 40, 42);
    w.note(DRUMS, 42, KICK, UNPITCHED, KICK_LEVEL);
    stabs(w, {0}, midi_of("D4"), MAX_VOLUME);  // the white flash: as loud as the climax
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, "Dm Bb Gm", PAD_LEVEL);
    w.volume(HIGH, 40, 0);
    w.chords(HIGH, 42, 14, PAD_MINOR, PAD_MAJOR, "Gm A", PAD_LEVEL);
    w.bass(LOW, 0, 4, "Dm Bb", "0 . 12 0", BASS_LEVEL);
    w.note(LOW, 32, BASS, midi_of("G1"), BASS_LEVEL);
    w.volume(LOW, 40, 0);
    w.bass(LOW, 42, 2, "Gm", "0 . 0 12 . 0 10", BASS_LEVEL);
    w.note(LOW, 56, BASS, midi_of("A1"), BASS_LEVEL);
    w.line(PERC, 10, 2, PIANO, "F5 . A4 .  D5 . E5 . F5 . E5 .  D5 . Bb4 .", 44);
    w.note(PERC, 42, BELL, midi_of("G4"), 30);
    w.line(PERC, 46, 2, PIANO, "D5 G5 D5 Bb4 G4  E5 C#5 A4 E5", 44);
    return p;
}

Pattern portraits_second() {  // order 23: black at 18, the third portrait at 20
    Pattern p;
    pattern_writer w{p, PORTRAITS};
    w.drums(DRUMS, 0, 64, PORTRAIT_DRUMS, KICK_LEVEL);
    w.rest(DRUMS, 18, 20);
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, "F", PAD_LEVEL);
    w.volume(HIGH, 18, 0);
    w.chords(HIGH, 20, 12, PAD_MINOR, PAD_MAJOR, "C", PAD_LEVEL);
    w.chords(HIGH, 32, 16, PAD_MINOR, PAD_MAJOR, "Dm A", PAD_LEVEL);
    w.bass(LOW, 0, 4, "F", "0 . 12 0", BASS_LEVEL);
    w.volume(LOW, 18, 0);
    w.bass(LOW, 20, 4, "C", "0 . 12", BASS_LEVEL);
    w.bass(LOW, 32, 2, "Dm A", DRIVE_BASS, BASS_LEVEL);
    w.line(PERC, 0, 2, PIANO, "F5 . C5 . A4 . C5 . F5", 44);
    w.note(PERC, 20, BELL, midi_of("C5"), 30);
    w.line(PERC, 24, 2, PIANO, "C5 . E5 .  F5 . D5 . A4 . D5 .  E5 - C#5 - A4 - E5 -", 44);
    return p;
}

// --- orders 24-27: the cathedral -------------------------------------------------

Pattern cathedral_film() {  // order 24: the film, a flash at 62
    Pattern p;
    pattern_writer w{p, CATHEDRAL};
    w.chords(HIGH, 0, 16, ORGAN_MINOR, ORGAN_MAJOR, "Dm Gm Bb A", PAD_LEVEL + 6);
    w.line(PERC, 0, 16, BELL, "D5 A4", 30);
    w.drums(DRUMS, 0, 56, "k.......s.......", KICK_LEVEL - 8);
    w.bass(LOW, 0, 8, "Dm Gm Bb A", "0 12", BASS_LEVEL - 6);
    w.line(PERC, 32, 4, VOICE, "D5 - F5 - E5 - - -", 40);
    w.roll(DRUMS, 56, 5, TIMPANI, midi_of("A2"), 20, 44, 3);
    w.note(DRUMS, 62, KICK, UNPITCHED, KICK_LEVEL);
    stabs(w, {62}, midi_of("A3"), STAB_LEVEL - 8);
    return p;
}

Pattern cathedral_lettering() {  // orders 25 and 26: the lettering, red then slow green
    Pattern p;
    pattern_writer w{p, CATHEDRAL};
    w.drums(DRUMS, 0, 64, "c.......s.......k.....k.s.......", KICK_LEVEL - 8);
    w.chords(HIGH, 0, 16, ORGAN_MINOR, ORGAN_MAJOR, "Dm Gm Eb A", PAD_LEVEL + 6);
    w.bass(LOW, 0, 4, "Dm Gm Eb A", "0 . . 12", BASS_LEVEL - 6);
    w.line(PERC, 0, 2, VOICE, "A5 - G5 F5  E5 - D5 -  G5 - F5 Eb5  D5 - - -  Eb5 - D5 C5  Bb4 - G4 -  A4 - C#5 E5  A5 - - -",
           44);
    return p;
}

Pattern cathedral_dusk() {  // order 27: fades to black from row 32
    Pattern p;
    pattern_writer w{p, CATHEDRAL};
    w.drums(DRUMS, 0, 32, "k.......s.......", KICK_LEVEL - 10);
    w.chords(HIGH, 0, 16, ORGAN_MINOR, ORGAN_MAJOR, "Bb Gm A", PAD_LEVEL + 6);
    w.bass(LOW, 0, 16, "Bb Gm A", "0", BASS_LEVEL - 8);
    w.line(PERC, 0, 4, BELL, "F5 . . . D5 . . . E5", 30);
    // The organ dies away slower than the picture, so the black is not silent.
    w.ramp(HIGH, 33, 62, PAD_LEVEL + 6, 0);
    w.ramp(LOW, 33, 46, BASS_LEVEL - 8, 0);
    w.ramp(PERC, 33, 46, 30, 0);
    return p;
}

// --- orders 28-31: the outro and the coda -----------------------------------------

Pattern outro_strip() {  // order 28: green from black, text at 32
    Pattern p;
    pattern_writer w{p, OUTRO};
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, HOME, PAD_LEVEL - 4);
    w.line(PERC, 0, 1, PIANO, "D5 . . . A4 . . . F5 . . . E5 . D5 .  D5 . . . . . . . Bb4 . . . C5 . D5 .  "
                              "G4 . . . Bb4 . . . D5 . . . G5 . F5 .  E5 . . . . . . . C#5 . . . A4 . . .",
           40);
    w.line(LOW, 0, 16, BASS, "D1 Bb1 G1 A1", 28);
    w.drums(DRUMS, 0, 64, "k...............", KICK_LEVEL - 20);
    return p;
}

Pattern outro_fade() {  // order 29: to black from row 20, over 36 rows
    Pattern p;
    pattern_writer w{p, OUTRO};
    w.chords(HIGH, 0, 16, PAD_MINOR, PAD_MAJOR, "Dm Bb Gm Dm");
    w.line(PERC, 0, 1, PIANO, "D5 . . . A4 . . . F5 . . . E5 . D5 .  D5 . . . . . . . Bb4 . . . A4 . . .", 40);
    w.line(LOW, 0, 16, BASS, "D1 Bb1 G1 D1");
    w.drums(DRUMS, 0, 32, "k...............", KICK_LEVEL - 24);
    w.line(PERC, 48, 4, BELL, "D5 . . A4", 24);
    w.ramp(HIGH, 0, 19, PAD_LEVEL - 4, PAD_LEVEL - 4);
    w.ramp(HIGH, 20, 56, PAD_LEVEL - 4, 0);
    w.ramp(LOW, 0, 19, 28, 28);
    w.ramp(LOW, 20, 56, 28, 0);
    w.ramp(PERC, 49, 60, 24, 0);
    return p;
}

Pattern coda() {  // orders 30 and 31: after the picture ends, a bell tolls and dies away
    Pattern p;
    pattern_writer w{p, OUTRO};
    w.note(PERC, 0, BELL, midi_of("D5"), 26);
    w.note(HIGH, 0, PAD_MINOR, midi_of("D4"), 14);
    w.note(LOW, 0, BASS, midi_of("D1"), 20);
    w.ramp(HIGH, 1, 40, 14, 0);
    return p;
}
}  // namespace

Song compose_song() {
    Song s;
    s.patterns = {
        intro_dawn(),          // 0
        intro_red(),           // 1
        intro_title(),         // 2
        skulls_enter(),        // 3
        skulls_theme(),        // 4
        skulls_break(),        // 5
        forest_harp(),         // 6
        forest_voice(),        // 7
        forest_fade(),         // 8
        crawl_dark(),          // 9
        crawl_rise(),          // 10
        gargoyle_rise(),       // 11
        gargoyle_flash(),      // 12
        gargoyle_strike(),     // 13
        letters(),             // 14
        climax_rise(),         // 15
        climax_peak(),         // 16
        portraits_first(),     // 17
        portraits_second(),    // 18
        cathedral_film(),      // 19
        cathedral_lettering(), // 20
        cathedral_dusk(),      // 21
        outro_strip(),         // 22
        outro_fade(),          // 23
        coda(),                // 24
    };
    s.orders = {0, 1, 2, 3, 4, 4, 5, 6, 6, 7, 8, 9, 10, 11, 12, 11,
                12, 13, 14, 14, 15, 16, 17, 18, 19, 20, 20, 21, 22, 23, 24, 24};
    return s;
}
