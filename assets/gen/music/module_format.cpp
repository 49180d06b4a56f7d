// Everything that knows the byte layout of the module file lives here.
#include "assets/gen/music/module_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Builds the module as one byte image: a header filled in at fixed offsets, then the pattern cells
// appended row by row, then the sample data in slot order. Pattern and order counts, word
// alignment and total sizes are checked on the way, and a mismatch ends the program with a
// message, so the size constants must change together with the score and the samples.
constexpr int NAME_BYTES = 22;
constexpr int NO_LOOP_WORDS = 1;  // a one-word loop is the format's "no loop"

void put_be16(bytes& m, size_t at, int v) {
    m[at] = uint8_t(v >> 8);
    m[at + 1] = uint8_t(v);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ombrolux-gen-music: %s\n", what);
    std::exit(1);
}

// The sample number is split: its high nibble shares the first byte with the period's top bits,
// its low nibble shares the third with the command. Sample 21 at column 24 (period 856, 0x358)
// with command 0xC and param 0x20 becomes 13 58 5C 20.
void put_cell(bytes& m, size_t at, const Cell& c) {
    const int period = c.column == NO_NOTE ? 0 : period_of_column(c.column);
    m[at] = uint8_t((c.sample & 0xF0) | (period >> 8));
    m[at + 1] = uint8_t(period & 0xFF);
    m[at + 2] = uint8_t(((c.sample & 0x0F) << 4) | (c.command & 0x0F));
    m[at + 3] = uint8_t(c.param);
}
}  // namespace

bytes write_module(const std::string& title, const std::array<Sample, SAMPLE_SLOTS + 1>& samples,
                   const std::vector<int>& orders, const std::vector<Pattern>& patterns) {
    if (int(patterns.size()) != PATTERN_COUNT || int(orders.size()) != SONG_LENGTH)
        fail("score has the wrong number of patterns or orders");
    // Starts zeroed, so short titles and names, and order slots past SONG_LENGTH, need no padding.
    bytes m(HEADER_BYTES);
    std::memcpy(m.data(), title.data(), std::min<size_t>(title.size(), 20));
    size_t sample_bytes = 0;
    // Slot 0 is skipped because a cell's sample 0 means none.
    for (int s = 1; s <= SAMPLE_SLOTS; ++s) {
        const Sample& smp = samples[size_t(s)];
        if (smp.data.size() % 2 != 0 || smp.loop_start % 2 != 0 || smp.loop_length % 2 != 0)
            fail("sample lengths and loops must be whole words");
        const size_t h = SAMPLE_HEADER_AT + size_t(s - 1) * SAMPLE_HEADER_BYTES;
        std::memcpy(&m[h], smp.name.data(), std::min<size_t>(smp.name.size(), NAME_BYTES));
        // Lengths and loops are stored in words, hence the evenness check above: 10 bytes are
        // written as 5.
        put_be16(m, h + 22, int(smp.data.size() / 2));
        m[h + 24] = 0;  // finetune
        m[h + 25] = uint8_t(smp.volume);
        put_be16(m, h + 26, smp.loop_start / 2);
        put_be16(m, h + 28, smp.loop_length ? smp.loop_length / 2 : NO_LOOP_WORDS);
        sample_bytes += smp.data.size();
    }
    if (sample_bytes != SAMPLE_BYTES_TOTAL) fail("sample data does not fill its budget exactly");
    m[SONG_LENGTH_AT] = SONG_LENGTH;
    m[SONG_LENGTH_AT + 1] = RESTART_BYTE;
    for (int i = 0; i < SONG_LENGTH; ++i) m[size_t(ORDER_TABLE_AT + i)] = uint8_t(orders[size_t(i)]);
    std::memcpy(&m[SIGNATURE_AT], "M.K.", 4);
    for (const Pattern& p : patterns)
        for (const auto& row : p.rows)
            for (const Cell& c : row) {
                // put_cell writes in place, so the room must exist first.
                m.resize(m.size() + CELL_BYTES);
                put_cell(m, m.size() - CELL_BYTES, c);
            }
    for (int s = 1; s <= SAMPLE_SLOTS; ++s) {
        const auto& d = samples[size_t(s)].data;
        for (int8_t v : d) m.push_back(uint8_t(v));
    }
    if (m.size() != size_t(MODULE_TOTAL_BYTES)) fail("module has the wrong size");
    return m;
}
