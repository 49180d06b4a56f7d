/*
 * Tells which layout a module file has and rewrites the unusual ones in memory into plain
 * row-by-row patterns. recognise_form looks at the raw bytes, and the caller then applies the
 * rewrite for that form before loading. Each rewrite also sets a signature that gives the new
 * channel count, so header and patterns agree. mark_eight_channels and join_split_patterns index
 * the header without testing the size, so they need bytes for which recognise_form has returned
 * their form.
 */
#include "tools/modplay/module_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t HEADER_BYTES = 1084;
constexpr size_t SAMPLE_HEADERS_AT = 20;
constexpr size_t SAMPLE_HEADER_BYTES = 30;
constexpr size_t LENGTH_AT = 22;  // inside a sample header, big-endian words
constexpr size_t FINETUNE_AT = 24;
constexpr size_t VOLUME_AT = 25;
constexpr int SAMPLES_31 = 31;
constexpr size_t SONG_LENGTH_AT = 950;
constexpr size_t RESTART_AT = 951;
constexpr size_t ORDERS_AT = 952;
constexpr size_t ORDERS = 128;
constexpr size_t SIGNATURE_AT = 1080;
constexpr size_t ROW_CELLS_BYTES_PER_CHANNEL = 64 * 4;

// The 15-sample form: title, 15 sample headers, song length, a byte, 128 orders.
constexpr int SAMPLES_15 = 15;
constexpr size_t SONG_LENGTH_15_AT = SAMPLE_HEADERS_AT + SAMPLES_15 * SAMPLE_HEADER_BYTES;  // 470
constexpr size_t ORDERS_15_AT = SONG_LENGTH_15_AT + 2;
constexpr size_t HEADER_15_BYTES = ORDERS_15_AT + ORDERS;  // 600
constexpr int PATTERNS_15 = 64;  // the trackers of that form had 64 patterns at most
constexpr int MAX_VOLUME = 64;

// Lengths are stored as big-endian counts of two-byte words: 01 00 is 256 words, or 512 bytes.
size_t word_bytes(const uint8_t* at) { return (size_t(at[0]) << 8 | at[1]) * 2; }

size_t sample_bytes(const std::vector<uint8_t>& b, int samples) {
    size_t total = 0;
    for (int s = 0; s < samples; ++s) total += word_bytes(&b[SAMPLE_HEADERS_AT + s * SAMPLE_HEADER_BYTES + LENGTH_AT]);
    return total;
}

bool printable_or_nul(const uint8_t* text, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (text[k] != 0 && (text[k] < ' ' || text[k] > '~')) return false;
    return true;
}

// Mod's Grave writes "M.K.", restart 0 and no finetune, over 8-channel
// patterns; only the file size tells it from a 4-channel module.
bool is_eight_channel_mk(const std::vector<uint8_t>& b) {
    if (b.size() < HEADER_BYTES || std::memcmp(&b[SIGNATURE_AT], "M.K.", 4) != 0 || b[RESTART_AT] != 0) return false;
    for (int s = 0; s < SAMPLES_31; ++s)
        if (b[SAMPLE_HEADERS_AT + s * SAMPLE_HEADER_BYTES + FINETUNE_AT] != 0) return false;
    // The highest number in all 128 orders counts, also beyond the song length, since the file
    // stores those patterns too. With 9 as the highest there are 10 patterns: 20480 bytes for 8
    // channels against 10240 for 4.
    const int patterns = *std::max_element(&b[ORDERS_AT], &b[ORDERS_AT] + ORDERS) + 1;
    return b.size() == HEADER_BYTES + size_t(patterns) * 8 * ROW_CELLS_BYTES_PER_CHANNEL + sample_bytes(b, SAMPLES_31);
}

// No signature test can say "15 samples"; a header that is plausible in every
// field and a file that holds its patterns can.
bool is_fifteen_samples(const std::vector<uint8_t>& b) {
    if (b.size() < HEADER_15_BYTES || !printable_or_nul(b.data(), SAMPLE_HEADERS_AT)) return false;
    for (int s = 0; s < SAMPLES_15; ++s) {
        const uint8_t* h = &b[SAMPLE_HEADERS_AT + s * SAMPLE_HEADER_BYTES];
        if (!printable_or_nul(h, LENGTH_AT) || h[VOLUME_AT] > MAX_VOLUME || h[FINETUNE_AT] > 15) return false;
    }
    const int length = b[SONG_LENGTH_15_AT];
    if (length == 0 || length > int(ORDERS)) return false;
    const int top = *std::max_element(&b[ORDERS_15_AT], &b[ORDERS_15_AT] + ORDERS);
    if (top >= PATTERNS_15) return false;
    // A lower limit and not an exact size, so a file with its sample data cut short is still
    // recognised. With 9 as the top pattern it needs 600 + 10240 bytes.
    return b.size() >= HEADER_15_BYTES + size_t(top + 1) * 4 * ROW_CELLS_BYTES_PER_CHANNEL;
}

bool has_known_signature(const std::vector<uint8_t>& b) {
    if (b.size() < HEADER_BYTES) return false;
    const char* s = reinterpret_cast<const char*>(&b[SIGNATURE_AT]);
    static const char* const known[] = {"M.K.", "M!K!", "FLT4", "FLT8", "OCTA", "CD61", "CD81", "4CHN", "6CHN", "8CHN"};
    for (const char* k : known)
        if (std::memcmp(s, k, 4) == 0) return true;
    // nCHN and nnCH
    return (s[1] == 'C' && s[2] == 'H' && s[3] == 'N') || (s[2] == 'C' && s[3] == 'H');
}

}  // namespace

// The order matters: an 8-channel M.K. file also has a known signature and would otherwise pass as
// plain. The 15-sample test is a guess from plausible fields, so it comes last and only without a
// known signature.
module_form recognise_form(const std::vector<uint8_t>& bytes) {
    if (is_eight_channel_mk(bytes)) return module_form::eight_channel_mk;
    if (bytes.size() >= HEADER_BYTES && std::memcmp(&bytes[SIGNATURE_AT], "FLT8", 4) == 0)
        return module_form::split_eight;
    if (odd_channel_count(bytes) != 0) return module_form::odd_channels;
    if (!has_known_signature(bytes) && is_fifteen_samples(bytes)) return module_form::fifteen_samples;
    return module_form::plain;
}

void mark_eight_channels(std::vector<uint8_t>& bytes) { std::memcpy(&bytes[SIGNATURE_AT], "8CHN", 4); }

// A pattern is stored as 64 rows of channels 1-4, then 64 rows of channels 5-8. Row 1 is put
// together from bytes 16-31 and 1040-1055 into bytes 32-63. Returns false, with nothing changed,
// when the patterns are incomplete.
bool join_split_patterns(std::vector<uint8_t>& bytes) {
    constexpr size_t HALF = 4 * ROW_CELLS_BYTES_PER_CHANNEL;  // one 4-channel pattern
    constexpr size_t HALF_ROW = 4 * 4;
    constexpr int ROWS = 64;
    uint8_t* orders = &bytes[ORDERS_AT];
    // Orders count halves, so 6 as the highest means 6 / 2 + 1 = 4 whole patterns.
    const int patterns = *std::max_element(orders, orders + ORDERS) / 2 + 1;
    if (bytes.size() < HEADER_BYTES + size_t(patterns) * 2 * HALF) return false;
    // The joined rows take the place of their own source, so they are gathered here before being
    // copied back.
    std::vector<uint8_t> joined(2 * HALF);
    for (int p = 0; p < patterns; ++p) {
        uint8_t* first = &bytes[HEADER_BYTES + size_t(p) * 2 * HALF];
        for (int row = 0; row < ROWS; ++row) {
            std::memcpy(&joined[row * 2 * HALF_ROW], first + row * HALF_ROW, HALF_ROW);
            std::memcpy(&joined[row * 2 * HALF_ROW + HALF_ROW], first + HALF + row * HALF_ROW, HALF_ROW);
        }
        std::memcpy(first, joined.data(), joined.size());
    }
    // Order 6 named the fourth pair and becomes 3. This has to follow the count above, which reads
    // the old numbers.
    for (size_t k = 0; k < ORDERS; ++k) orders[k] = uint8_t(orders[k] / 2);
    std::memcpy(&bytes[SIGNATURE_AT], "8CHN", 4);
    return true;
}

int odd_channel_count(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < HEADER_BYTES) return 0;
    const uint8_t* s = &bytes[SIGNATURE_AT];
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    int n = 0;
    if (std::memcmp(s, "TDZ", 3) == 0 && digit(s[3]) >= 1)
        n = digit(s[3]);
    else if (std::memcmp(s + 1, "CHN", 3) == 0 && digit(s[0]) >= 1)
        n = digit(s[0]);
    else if (std::memcmp(s + 2, "CH", 2) == 0 && digit(s[0]) >= 1 && digit(s[1]) >= 0)
        n = 10 * digit(s[0]) + digit(s[1]);
    // 0 means "no padding needed" as well as "not recognised": 5CHN gives 5, 6CHN gives 0.
    return n % 2 == 1 && n < 32 ? n : 0;
}

bool pad_odd_channels(std::vector<uint8_t>& bytes) {
    constexpr int ROWS = 64;
    constexpr size_t CELL = 4;
    const int n = odd_channel_count(bytes);
    if (n == 0) return false;
    const int patterns = *std::max_element(&bytes[ORDERS_AT], &bytes[ORDERS_AT] + ORDERS) + 1;
    const size_t old_patterns = size_t(patterns) * ROWS * n * CELL;
    if (bytes.size() < HEADER_BYTES + old_patterns) return false;
    // Built aside and swapped in at the end, because each row grows: with 5 channels from 20 to 24
    // bytes, the last 4 being an empty cell.
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + HEADER_BYTES);
    for (int row = 0; row < patterns * ROWS; ++row) {
        const auto from = bytes.begin() + HEADER_BYTES + size_t(row) * n * CELL;
        out.insert(out.end(), from, from + n * CELL);
        out.insert(out.end(), CELL, 0);
    }
    // The sample data follows the patterns directly and moves back with their new end.
    out.insert(out.end(), bytes.begin() + HEADER_BYTES + old_patterns, bytes.end());
    char signature[8];
    // Both forms fill exactly four characters: 5 channels become "6CHN" and 9 become "10CH".
    std::snprintf(signature, sizeof signature, n + 1 < 10 ? "%dCHN" : "%dCH", n + 1);
    std::memcpy(&out[SIGNATURE_AT], signature, 4);
    bytes.swap(out);
    return true;
}
