// Asset generator, music group (stand-in until the music issue lands): a valid
// four-channel module of the right shape that plays a slow pulse.
#include <cmath>
#include <cstring>

#include "assets/gen/common/gen_common.h"

namespace {
constexpr int SAMPLE_SLOTS = 31;
constexpr int HEADER_BYTES = 1084;
constexpr int PATTERNS = 25;
constexpr int PATTERN_BYTES = 1024;
constexpr int SAMPLE_BYTES_TOTAL = 677940;

void put_be16(bytes& m, size_t at, int v) {
    m[at] = uint8_t(v >> 8);
    m[at + 1] = uint8_t(v);
}
}  // namespace

int main(int argc, char** argv) {
    const std::string dir = output_dir_from_args(argc, argv, "ombrolux-gen-music");
    bytes m(HEADER_BYTES + PATTERNS * PATTERN_BYTES + SAMPLE_BYTES_TOTAL);
    std::memcpy(m.data(), "ombrolux stand-in", 17);
    // Sample lengths in words: 20 sounding slots (1..19, 21) share the bytes
    // left after the nine one-word slots 23..31.
    const int sounding[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};
    int words_left = (SAMPLE_BYTES_TOTAL - 9 * 2) / 2;
    int lengths[SAMPLE_SLOTS + 1] = {};
    for (int k = 0; k < 20; ++k) {
        lengths[sounding[k]] = words_left / (20 - k);
        words_left -= lengths[sounding[k]];
    }
    for (int s = 23; s <= 31; ++s) lengths[s] = 1;
    for (int s = 1; s <= SAMPLE_SLOTS; ++s) {
        const size_t h = 20 + size_t(s - 1) * 30;
        put_be16(m, h + 22, lengths[s]);
        m[h + 25] = 64;                 // volume
        put_be16(m, h + 28, s == 1 ? lengths[s] - 1 : 1);  // sample 1 loops after its first word
    }
    m[950] = 32;   // song length
    m[951] = 127;  // restart byte
    for (int i = 0; i < 128; ++i) m[952 + i] = uint8_t(i < 32 ? i % PATTERNS : 0);
    std::memcpy(&m[1080], "M.K.", 4);
    for (int p = 0; p < PATTERNS; ++p) {
        const size_t base = HEADER_BYTES + size_t(p) * PATTERN_BYTES;
        for (int row = 0; row < 64; row += 16) {
            const size_t cell = base + size_t(row) * 16;
            const int period = 428;  // C-2
            m[cell] = uint8_t(period >> 8);
            m[cell + 1] = uint8_t(period);
            m[cell + 2] = 0x10;  // sample 1
            if (row == 0) m[cell + 3] = 6, m[cell + 2] |= 0x0F;  // F06
        }
    }
    // Sample 1: a decaying sine after its two leading zero bytes.
    size_t at = HEADER_BYTES + PATTERNS * PATTERN_BYTES;
    for (int i = 2; i < lengths[1] * 2; ++i)
        m[at + i] = uint8_t(int8_t(std::lround(90 * std::sin(i * 0.12) * std::exp(-i / 4000.0))));
    write_item(dir, "module", m);
    return 0;
}
