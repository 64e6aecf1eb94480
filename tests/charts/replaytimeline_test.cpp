#include "replaytimeline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/maketable.h"
#include "numbertext.h"
#include "rowtimes.h"

using namespace ts;
using ts::test::makeTable;

namespace {

LogTable TimeTable(const std::vector<std::string>& times) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& t : times) rows.push_back({t, "1"});
    return makeTable({"time", "Voltage"}, rows);
}

std::vector<double> SecondsOfEachRow(const ReplayTimeline& t) {
    std::vector<double> out;
    for (int r = 1; r <= t.lastRow(); ++r) out.push_back(t.secondsOf(r));
    return out;
}

struct TimelineCase {
    const char* name;
    std::vector<std::string> times;
    std::vector<double> seconds;
};

void ExpectTimeline(const TimelineCase& c) {
    SCOPED_TRACE(c.name);
    const ReplayTimeline t = ReplayTimeline::FromTable(TimeTable(c.times));
    ASSERT_EQ(t.lastRow(), static_cast<int>(c.times.size()));
    const std::vector<double> got = SecondsOfEachRow(t);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.seconds[i], 1e-9) << i;
    EXPECT_NEAR(t.length(), c.seconds.back(), 1e-9);
}

}  // namespace

// Rows follow the log's clock; rows without a later time take the mean interval (the clock's
// rises over the rows they span), and what they took is paid back from the next rise rather
// than delaying the rest of the flight.
TEST(ReplayTimeline, RowsComeAtTheLogsTimes) {
    const TimelineCase cases[] = {
        {"one second apart",
         {"2026-05-14T10:00:00Z", "2026-05-14T10:00:01Z", "2026-05-14T10:00:03Z"},
         {0, 1, 3}},
        // 2 s over 10 rows: 0.2 s a row.
        {"five points a second, times in whole seconds",
         {"10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:01", "10:00:01",
          "10:00:01", "10:00:01", "10:00:01", "10:00:02"},
         {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0}},
        // 6 s over 4 rows: 1.5 s a row.
        {"missing times, then a gap longer than they took",
         {"10:00:00", "", "", "10:00:05", "10:00:06"},
         {0, 1.5, 3, 5, 6}},
        // 3 s over 4 rows: 0.75 s a row; the missing rows reach 3.5 s, past the log's 3 s.
        {"missing times that take longer than the gap",
         {"10:00:00", "10:00:02", "", "", "10:00:03"},
         {0, 2, 2.75, 3.5, 4.25}},
        {"no time before the first one", {"", "", "10:00:00", "10:00:04"}, {0, 4, 8, 12}},
        // 4 s over 6 rows.
        {"a clock that steps back stands still, then goes on from where it was",
         {"10:00:00", "10:00:01", "10:00:02", "09:59:00", "09:59:01", "10:00:03", "10:00:04"},
         {0, 1, 2, 2 + 2 / 3.0, 2 + 4 / 3.0, 4, 5}},
        {"over midnight", {"23:59:58", "23:59:59", "00:00:01"}, {0, 1, 3}},
        {"no readable time: one second", {"x", "y", "z"}, {0, 1, 2}},
        {"a clock that never moves: one second", {"10:00:00", "10:00:00", "10:00:00"}, {0, 1, 2}},
        {"no times at all: one second", {"", "", ""}, {0, 1, 2}},
    };
    for (const TimelineCase& c : cases) ExpectTimeline(c);
}

// A time further on than ten minutes from the one before is a jump of the clock (a GPS week
// rollover, a clock set while logging): its row takes the mean interval like a row without a
// time, the mean leaves the jump out, and the rows after it keep the log's own pace.
TEST(ReplayTimeline, JumpsOfTheClockTakeTheMeanInterval) {
    const TimelineCase cases[] = {
        // 7,168 days and a second on at row 3; the mean is 4 s over 3 rows.
        {"a GPS week rollover",
         {"1999-08-21T23:59:58Z", "1999-08-21T23:59:59Z", "2019-04-07T00:00:00Z",
          "2019-04-07T00:00:01Z", "2019-04-07T00:00:03Z"},
         {0, 1, 7 / 3.0, 10 / 3.0, 16 / 3.0}},
        {"ten minutes is flight time", {"10:00:00", "10:00:01", "10:10:01"}, {0, 1, 601}},
        // The mean: 2 s over 2 rows.
        {"ten minutes and a second is a jump",
         {"10:00:00", "10:00:01", "10:10:02", "10:10:03"},
         {0, 1, 2, 3}},
        // The mean: 1 s over 2 rows; the jump's row is row 4, after a missing time.
        {"a jump after a missing time",
         {"10:00:00", "10:00:01", "", "11:00:00", "11:00:00"},
         {0, 1, 1.5, 2, 2.5}},
        // The mean: 4 s over 3 rows.
        {"two jumps",
         {"08:00:00", "08:00:02", "09:00:00", "09:00:01", "10:00:00", "10:00:01"},
         {0, 2, 10 / 3.0, 13 / 3.0, 17 / 3.0, 20 / 3.0}},
        {"nothing but jumps: one second", {"08:00:00", "09:00:00", "10:00:00"}, {0, 1, 2}},
    };
    for (const TimelineCase& c : cases) ExpectTimeline(c);

    // The bar's time: 0:49 into a flight of 1:39 at the jump, 0:50 one point later.
    std::vector<std::string> times;
    char text[32];
    for (int s = 0; s < 100; ++s) {
        std::snprintf(text, sizeof text,
                      s < 50 ? "1999-08-21T23:59:%02dZ" : "2019-04-07T00:00:%02dZ",
                      s < 50 ? 10 + s : s - 50);
        times.push_back(text);
    }
    const ReplayTimeline t = ReplayTimeline::FromTable(TimeTable(times));
    EXPECT_EQ(DurationText(t.secondsOf(50), Hours::FromAnHourOn), "0:49");
    EXPECT_EQ(DurationText(t.secondsOf(51), Hours::FromAnHourOn), "0:50");
    EXPECT_EQ(DurationText(t.length(), Hours::FromAnHourOn), "1:39");
}

// The row due at a moment is the last one that has come by then; a row's own seconds find it.
TEST(ReplayTimeline, RowAtSecondsAndBack) {
    const ReplayTimeline t = ReplayTimeline::FromTable(
        TimeTable({"10:00:00", "10:00:02", "10:00:02", "10:00:05", "10:00:06"}));
    // Seconds: 0, 2, 3.5, 5, 6 (1.5 s a row).
    const std::pair<double, int> at[] = {{-5, 1},  {0, 1},   {1.99, 1}, {2, 2}, {3.4, 2},
                                         {3.5, 3}, {4.9, 3}, {5, 4},    {6, 5}, {600, 5}};
    for (const auto& [seconds, row] : at) EXPECT_EQ(t.rowAt(seconds), row) << seconds;
    for (int r = 1; r <= t.lastRow(); ++r) EXPECT_EQ(t.rowAt(t.secondsOf(r)), r);
    EXPECT_EQ(t.secondsOf(0), 0);
    EXPECT_EQ(t.secondsOf(99), 6);
}

TEST(ReplayTimeline, EmptyLogHasNoRows) {
    const ReplayTimeline none;
    EXPECT_EQ(none.lastRow(), 0);
    EXPECT_EQ(none.rowAt(3), 0);
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(ReplayTimeline::FromTable(LogTable()).lastRow(), 0);
    EXPECT_EQ(ReplayTimeline::FromTable(makeTable({"time"}, {})).lastRow(), 0);
}
