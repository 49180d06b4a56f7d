// The built-in meshes as word spans, in native order on every processor.
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "assets/catalogue.h"
#include "core/byte_order.h"
#include "effects/mesh.h"

// Meshes are stored as little-endian words, except the spiked ball, which
// start-up turns to native order. A big-endian processor reads the letters
// through native copies, made once each into a pool with room for exactly
// the catalogue's letters (nothing is allocated while frames run).
namespace {
struct stored_mesh {
    const uint8_t* begin;
    size_t words;
};
constexpr size_t LETTER_COUNT = 4;
constexpr size_t LETTER_WORDS[LETTER_COUNT] = {LETTER_1_WORDS, LETTER_2_WORDS, LETTER_3_WORDS, LETTER_4_WORDS};
constexpr size_t LETTER_POOL_WORDS = LETTER_1_WORDS + LETTER_2_WORDS + LETTER_3_WORDS + LETTER_4_WORDS;
}  // namespace

std::span<const int32_t> mesh_words(const uint8_t* begin, const uint8_t* end) {
    const size_t count = size_t(end - begin) / sizeof(int32_t);
    if constexpr (std::endian::native == std::endian::big) {
        if (begin != asset_spiked_ball) {
            // Any other words on a big-endian processor are a fault of the
            // program, not of its data: say so and stop rather than draw nothing.
            const auto not_a_built_in_mesh = [](size_t words) {
                std::fprintf(stderr, "ombrolux: mesh_words: %zu words that are not a built-in mesh\n", words);
                std::abort();
            };
            const stored_mesh letters[LETTER_COUNT] = {
                {asset_letter_1, LETTER_WORDS[0]}, {asset_letter_2, LETTER_WORDS[1]},
                {asset_letter_3, LETTER_WORDS[2]}, {asset_letter_4, LETTER_WORDS[3]}};
            static int32_t pool[LETTER_POOL_WORDS];
            static bool copied[LETTER_COUNT];
            size_t first = 0;
            for (size_t k = 0; k < LETTER_COUNT; first += letters[k].words, ++k) {
                if (letters[k].begin != begin) continue;
                if (count != letters[k].words) not_a_built_in_mesh(count);
                if (!copied[k])
                    for (size_t i = 0; i < count; ++i) pool[first + i] = int32_t(read_le32(begin + 4 * i));
                copied[k] = true;
                return {pool + first, count};
            }
            not_a_built_in_mesh(count);
        }
    }
    return {reinterpret_cast<const int32_t*>(begin), count};
}
