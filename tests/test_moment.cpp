// How the tools read the moments of --at, --from and --until, and how the
// page reads the same forms in a link (#t=…), where a bare number is seconds.
#include <gtest/gtest.h>

#include <algorithm>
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
        // Rows run 0..63 in every order.
        {"63", true, false, 63},
        {"1263", true, false, 1263},
        {"64", false, false, 0},
        {"1264", false, false, 0},
        {"1299", false, false, 0},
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

TEST(LinkMoment, BareNumbersAreSecondsAndBadLinksAreRefused) {
    struct row {
        std::string text;
        int ms;  // -1: refused
    };
    const row rows[] = {
        {"232", 232000},
        {"232.5", 232500},
        {"npt:95.5", 95500},
        {"95.5s", 95500},
        {"1:42.6", 102600},
        {"0:00", 0},
        {"1264", 1264000},  // seconds in a link, not a row
        {"99:99", -1},
        {"0:99", -1},
        {"1:30s", -1},
        {"4294968", -1},  // past a day, not wrapped
        {std::string(400, '9'), -1},
        {"%", -1},
        {"%E0%A4%A", -1},
        {"npt:", -1},
        {"npt:1:2:3:4", -1},
        {"10,20", -1},
        {"-3", -1},
        {"", -1},
        {"Infinity", -1},
    };
    for (const row& r : rows) {
        moment m;
        std::string reason;
        const bool ok = parse_moment(r.text, m, reason, bare_number::seconds);
        EXPECT_EQ(ok, r.ms >= 0) << "'" << r.text << "'";
        if (ok) {
            EXPECT_TRUE(m.is_time) << "'" << r.text << "'";
            EXPECT_EQ(m.ms, r.ms) << "'" << r.text << "'";
        } else {
            // The reason quotes the text, cut short: a 400-digit link makes no 400-digit note.
            EXPECT_FALSE(reason.empty()) << "'" << r.text << "'";
            EXPECT_LT(reason.size(), 200u) << "'" << r.text << "'";
        }
    }
    // Scene names mean the same in both.
    moment tools, link;
    std::string reason;
    ASSERT_TRUE(parse_moment("forest", tools, reason));
    ASSERT_TRUE(parse_moment("forest", link, reason, bare_number::seconds));
    EXPECT_EQ(link.position, tools.position);
    EXPECT_FALSE(link.is_time);
}

TEST(LinkMoment, LinkFormKeepsTenthsAndReadsBack) {
    const struct {
        int ms;
        const char* link;
    } rows[] = {
        {0, "0:00"},        {102650, "1:42.6"},      {102699, "1:42.6"}, {59999, "0:59.9"},
        {60000, "1:00"},    {3723250, "1:02:03.2"},  {600099, "10:00"},  {-5, "0:00"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(moment_link(r.ms), r.link) << r.ms;
        moment m;
        std::string reason;
        ASSERT_TRUE(parse_moment(moment_link(r.ms), m, reason, bare_number::seconds)) << r.link;
        EXPECT_EQ(m.ms, std::max(r.ms, 0) / 100 * 100) << r.link;
    }
}

TEST(CaptureMoment, NamesAndReaching) {
    moment m;
    std::string reason;
    ASSERT_TRUE(parse_moment("1:35.50", m, reason));
    // 60 + 35.5 seconds: the name is written in seconds alone and drops the trailing zero.
    EXPECT_EQ(moment_name(m), "95.5s");
    // A time ignores the position: 100000 does not help while one millisecond is lacking.
    EXPECT_FALSE(moment_reached(m, 100000, 95499));
    EXPECT_TRUE(moment_reached(m, 0, 95500));
    ASSERT_TRUE(parse_moment("232", m, reason));
    EXPECT_EQ(moment_name(m), "232");
    EXPECT_FALSE(moment_reached(m, 231, 1000000));
    // A position ignores the time, and any later position counts as reached, not just an equal
    // one.
    EXPECT_TRUE(moment_reached(m, 300, 0));
}
