// Row timing against two independent players: `ombrolux-modplay --rows` (its
// default tracker timing) on real modules, compared with the row starts
// libopenmpt 0.6.9 and libxmp 4.5.0 give for them (PEER-ROWS.tsv.gz in
// tests/data/mods, PEER-ROWS.tsv in the shared corpus for the modules not kept
// here). Every divergence is listed below with the rule that explains it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct row_line {
    long long sample;
    int order, row, speed;
    bool operator==(const row_line&) const = default;
};

const std::string kept = std::string(OMBROLUX_CORPUS_DIR) + "/mods/";
const std::string shared = std::string(OMBROLUX_SHARED_CORPUS_DIR) + "/mods/";
const std::string modplay = std::string(OMBROLUX_BINARY_DIR) + "/tools/modplay/ombrolux-modplay";

using peer_table = std::map<std::pair<std::string, std::string>, std::vector<row_line>>;

// One table, read from a command's output: (file, peer) -> the peer's rows
// in event order. Empty when the command gives nothing.
peer_table read_peer_rows(const std::string& command) {
    peer_table out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::string text;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, p)) > 0;) text.append(block, n);
    pclose(p);
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string file, peer;
        long long event, sample;
        int order, row, speed, tempo;
        std::getline(f, file, '\t');
        std::getline(f, peer, '\t');
        f >> event >> sample >> order >> row >> speed >> tempo;
        out[{file, peer}].push_back({sample, order, row, speed});
    }
    return out;
}

// The module in tests/data, else in the shared corpus; empty when in neither.
std::string module_path(const std::string& file) {
    for (const std::string& folder : {kept, shared})
        if (std::ifstream(folder + file)) return folder + file;
    return "";
}

std::vector<row_line> our_rows(const std::string& path, int* status) {
    const std::string command = "'" + modplay + "' --rows '" + path + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::vector<row_line> out;
    if (!p) return out;
    row_line r;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        if (line[0] == '#') continue;  // the column header
        if (std::sscanf(line, "%lld\t%d\t%d\t%d", &r.sample, &r.order, &r.row, &r.speed) == 4) out.push_back(r);
    }
    *status = pclose(p);
    return out;
}

// Index of the first row where the two lists differ (a list ending counts);
// -1 when they are identical. With `timing` false only order and row count.
int first_divergence(const std::vector<row_line>& ours, const std::vector<row_line>& theirs, bool timing) {
    const size_t n = std::min(ours.size(), theirs.size());
    for (size_t k = 0; k < n; ++k) {
        const bool same_row = ours[k].order == theirs[k].order && ours[k].row == theirs[k].row;
        if (!same_row || (timing && !(ours[k] == theirs[k]))) return int(k);
    }
    return ours.size() == theirs.size() ? -1 : int(n);
}

constexpr int IDENTICAL = -1;

struct expectation {
    const char* file;
    const char* peer;
    int divergence;      // first row that differs in any column, or IDENTICAL
    int order_row_divergence;  // the same, comparing only order and row
    const char* reason;  // the rule of ours that explains a divergence
};

const char* const BOTH = "libxmp-4.5.0=libopenmpt-0.6.9";
const char* const OPENMPT = "libopenmpt-0.6.9";
const char* const XMP = "libxmp-4.5.0";

const expectation expected[] = {
    {"bt_Monday.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_Tinytune.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_demomusic.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_fine_slide.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_glissando.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_lotus10.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_sample-delay-E13.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_slide_to_note.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"bt_vibrato.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_AmigaLimitsFinetune.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_ArpWraparound.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_InstrDelay.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PTInstrSwap.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PTInstrVolume.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PTRetrigger.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PTStoppedSwap.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PTSwapEmpty.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PTSwapNoLoop.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PatLoop-Break.mod", XMP, 11, 11,
     "song end: position 1 entered at row 0, already played; libxmp lists that row, then stops"},
    {"ompt_PatLoop-Break.mod", OPENMPT, 11, 11, "song end: position 1 entered at row 0, already played; libopenmpt plays on"},
    {"ompt_PatternDelaysRetrig.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PatternJump.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_PortaSmpChange.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_VibratoReset.mod", XMP, IDENTICAL, IDENTICAL, ""},
    {"ompt_VibratoReset.mod", OPENMPT, 1, IDENTICAL,
     "F21 on row 0 lasts from its own tick (as libxmp); libopenmpt plays that first tick at tempo 125"},
    {"ompt_finetune.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"ompt_ptoffset.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"omptsrc_test.mod", XMP, IDENTICAL, IDENTICAL, ""},
    {"omptsrc_test.mod", OPENMPT, 1, 1, "song end: B00 on row 0 enters position 0 at row 0 again (as libxmp)"},
    {"written_here_cd61.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_Gidion_Graveland.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_TDZ3.mod", OPENMPT, IDENTICAL, IDENTICAL, ""},
    {"xmp_blue_damage.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_bonus.ft.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_crystals.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_f_load_mod_shift_base_finetune.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_f_play_mod_bad_invloop.mod", OPENMPT, IDENTICAL, IDENTICAL, ""},
    {"xmp_listen.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_mod.LexstacyTheme.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_ode2ptk.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_ponylips.mod", BOTH, IDENTICAL, IDENTICAL, ""},
    {"xmp_zob-the-zob.mod", BOTH, IDENTICAL, IDENTICAL, ""},
};

TEST(ModplayPeers, RowStartsMatchOrDivergeForAKnownReason) {
    if (!std::ifstream(modplay)) GTEST_SKIP() << "ombrolux-modplay not built: " << modplay;
    peer_table peers = read_peer_rows("gzip -dc '" + kept + "PEER-ROWS.tsv.gz' 2>/dev/null");
    ASSERT_FALSE(peers.empty()) << "no peer rows in " << kept << "PEER-ROWS.tsv.gz";
    const size_t kept_tables = peers.size();
    // The shared corpus, when present, adds the modules not kept here.
    for (auto& entry : read_peer_rows("cat '" + shared + "PEER-ROWS.tsv' 2>/dev/null")) peers.insert(entry);
    std::printf("%-40s %-10s %6s %6s %6s %6s  %s\n", "module", "peer", "theirs", "ours", "first", "order", "reason");
    int compared = 0;
    for (const expectation& e : expected) {
        const std::string path = module_path(e.file);
        const auto found = peers.find({e.file, e.peer});
        if (path.empty() || found == peers.end()) {
            std::printf("%-40s skipped: neither in %s nor in %s\n", e.file, kept.c_str(), shared.c_str());
            continue;
        }
        ++compared;
        int status = -1;
        const std::vector<row_line> ours = our_rows(path, &status);
        const int at = first_divergence(ours, found->second, true);
        const int order_row_at = first_divergence(ours, found->second, false);
        std::printf("%-40s %-10s %6zu %6zu %6s %6s  %s\n", e.file,
                    e.peer == BOTH ? "both" : e.peer == OPENMPT ? "libopenmpt" : "libxmp", found->second.size(),
                    ours.size(), at == IDENTICAL ? "-" : std::to_string(at).c_str(),
                    order_row_at == IDENTICAL ? "-" : std::to_string(order_row_at).c_str(), e.reason);
        EXPECT_EQ(at, e.divergence) << e.file << " against " << e.peer;
        EXPECT_EQ(order_row_at, e.order_row_divergence) << e.file << " against " << e.peer;
    }
    // Every module and peer with rows is in the table, and every one kept here was compared.
    for (const auto& [key, rows] : peers)
        EXPECT_TRUE(std::any_of(std::begin(expected), std::end(expected),
                                [&](const expectation& e) { return key.first == e.file && key.second == e.peer; }))
            << key.first << " " << key.second << " has no expectation";
    EXPECT_GE(compared, int(kept_tables));
}

}  // namespace
