// How the capture tool reads the moments of --at, --from and --until.
#include <gtest/gtest.h>

#include <string>

#include "runner/time/moment.h"

TEST(CaptureMoment, PositionsAndTimes) {
    struct row {
        const char* text;
        bool ok;
        bool is_time;
        int value;  // position, or milliseconds
    };
    const row rows[] = {
        // Positions: whole numbers, order × 100 + row.
        {"0", true, false, 0},
        {"232", true, false, 232},
        {"0232", true, false, 232},
        {"100000", true, false, 100000},
        {"100001", false, false, 0},
        {"99999999999999999999", false, false, 0},
        // Seconds with an s, fractions to the millisecond.
        {"95.5s", true, true, 95500},
        {"0s", true, true, 0},
        {"1.25s", true, true, 1250},
        {"0.001s", true, true, 1},
        {"1.0001s", false, false, 0},
        {"s", false, false, 0},
        {".5s", false, false, 0},
        {"5.s", false, false, 0},
        // Minutes:seconds and hours:minutes:seconds.
        {"1:30", true, true, 90000},
        {"2:00", true, true, 120000},
        {"0:05.5", true, true, 5500},
        {"90:00", true, true, 5400000},
        {"1:02:03.25", true, true, 3723250},
        {"1:60", false, false, 0},
        {"1:59.9999", false, false, 0},
        {"1:60:00", false, false, 0},
        {"1:2:3:4", false, false, 0},
        {"1:", false, false, 0},
        {":30", false, false, 0},
        {"1.5:30", false, false, 0},
        {"25:00:00", false, false, 0},  // past a day
        // Neither.
        {"", false, false, 0},
        {"-5", false, false, 0},
        {"95.5", false, false, 0},  // a fraction of a position means nothing
        {"5x", false, false, 0},
        {"1:30s", false, false, 0},
        {" 5", false, false, 0},
    };
    for (const row& r : rows) {
        moment m;
        std::string reason;
        const bool ok = parse_moment(r.text, m, reason);
        EXPECT_EQ(ok, r.ok) << "'" << r.text << "'";
        if (!ok) {
            EXPECT_FALSE(reason.empty()) << "'" << r.text << "'";
            continue;
        }
        EXPECT_EQ(m.is_time, r.is_time) << "'" << r.text << "'";
        EXPECT_EQ(m.is_time ? m.ms : m.position, r.value) << "'" << r.text << "'";
    }
}

TEST(CaptureMoment, NamesAndReaching) {
    moment m;
    std::string reason;
    ASSERT_TRUE(parse_moment("1:35.50", m, reason));
    EXPECT_EQ(moment_name(m), "95.5s");
    EXPECT_FALSE(moment_reached(m, 100000, 95499));
    EXPECT_TRUE(moment_reached(m, 0, 95500));
    ASSERT_TRUE(parse_moment("232", m, reason));
    EXPECT_EQ(moment_name(m), "232");
    EXPECT_FALSE(moment_reached(m, 231, 1000000));
    EXPECT_TRUE(moment_reached(m, 300, 0));
}
