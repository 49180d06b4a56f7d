// Both front ends decide alike: each row of tests/web/decisions.tsv (keys,
// moments, seek targets) through the runner's own functions. The page test
// runs the same rows through the web build's exports.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/offline_demo.h"
#include "runner/time/moment.h"
#include "runner/time/seek.h"
#include "runner/time/song_map.h"
#include "runner/viewer/action_names.h"
#include "runner/viewer/viewer.h"

namespace {

std::vector<std::vector<std::string>> decision_rows() {
    std::ifstream in(OMBROLUX_SOURCE_DIR "/tests/web/decisions.tsv");
    EXPECT_TRUE(in) << "tests/web/decisions.tsv";
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

viewer_action action_named(const std::string& name) {
    for (int a = ACTION_NONE; std::string(action_name(viewer_action(a))) != "unnamed"; ++a)
        if (name == action_name(viewer_action(a))) return viewer_action(a);
    ADD_FAILURE() << "no action named " << name;
    return ACTION_NONE;
}

TEST(FrontEnds, DecideKeysMomentsAndSeeksAlike) {
    static song_map map;
    offline_demo demo;
    ASSERT_TRUE(offline_start(demo, 60));
    build_song_map(map);
    int kinds[3] = {};
    for (const auto& row : decision_rows()) {
        ASSERT_EQ(row.size(), 4u) << row[0];
        const std::string& kind = row[0];
        if (kind == "key") {
            ++kinds[0];
            EXPECT_STREQ(action_name(action_for_key(std::stoi(row[1]))), row[2].c_str()) << "key " << row[1];
        } else if (kind == "moment") {
            ++kinds[1];
            std::string reason;
            const bare_number bare = row[1] == "link" ? bare_number::seconds : bare_number::position;
            const int64_t ms = moment_ms_in(map, row[2], bare, reason);
            EXPECT_EQ(ms < 0 ? "refused" : std::to_string(ms), row[3]) << row[1] << " " << row[2] << ": " << reason;
        } else if (kind == "seek") {
            ++kinds[2];
            const int64_t now = std::stoll(row[2]);
            const int position = position_after(map, frame_sample(now, LIVE_FPS));
            EXPECT_EQ(std::to_string(seek_target_ms(map, action_named(row[1]), now, position)), row[3])
                << row[1] << " from " << now;
        } else {
            ADD_FAILURE() << "unknown kind " << kind;
        }
    }
    for (int n : kinds) EXPECT_GT(n, 0);
}

}  // namespace
