#include "replaytimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../support/maketable.h"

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
    std::optional<double> interval;
    std::vector<double> seconds;
};

}  // namespace

// Rows follow the log's clock; rows without a later time take the mean interval, and what they
// took is paid back from the next rise rather than delaying the rest of the flight.
TEST(ReplayTimeline, RowsComeAtTheLogsTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TimelineCase cases[] = {
        {"one second apart",
         {"2026-05-14T10:00:00Z", "2026-05-14T10:00:01Z", "2026-05-14T10:00:03Z"},
         1.5,
         {0, 1, 3}},
        {"five points a second, times in whole seconds",
         {"10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:00", "10:00:01", "10:00:01",
          "10:00:02"},
         0.2,
         {0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 2.0}},
        {"missing times, then a gap longer than they took",
         {"10:00:00", "", "", "10:00:05", "10:00:06"},
         1,
         {0, 1, 2, 5, 6}},
        {"missing times that take longer than the gap",
         {"10:00:00", "", "", "10:00:01", "10:00:02"},
         1,
         {0, 1, 2, 3, 4}},
        {"no time before the first one", {"", "", "10:00:00", "10:00:04"}, 2, {0, 2, 4, 8}},
        {"a clock that steps back stands still, then goes on from where it was",
         {"10:00:00", "10:00:01", "10:00:02", "09:59:00", "09:59:01", "10:00:03", "10:00:04"},
         1,
         {0, 1, 2, 3, 4, 5, 6}},
        {"over midnight", {"23:59:58", "23:59:59", "00:00:01"}, 1, {0, 1, 3}},
        {"no time column reading: the interval", {"x", "y", "z"}, 0.5, {0, 0.5, 1.0}},
        {"no interval: one second", {"10:00:00", "10:00:00", "10:00:00"}, std::nullopt, {0, 1, 2}},
        {"an unusable interval: one second", {"", "", ""}, nan, {0, 1, 2}},
        {"a zero interval: one second", {"10:00:00", "10:00:00"}, 0.0, {0, 1}},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReplayTimeline t = ReplayTimeline::FromTable(TimeTable(c.times), c.interval);
        ASSERT_EQ(t.lastRow(), static_cast<int>(c.times.size()));
        const std::vector<double> got = SecondsOfEachRow(t);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.seconds[i], 1e-9) << i;
        EXPECT_NEAR(t.length(), c.seconds.back(), 1e-9);
    }
}

// The row due at a moment is the last one that has come by then; a row's own seconds find it.
TEST(ReplayTimeline, RowAtSecondsAndBack) {
    const ReplayTimeline t = ReplayTimeline::FromTable(
        TimeTable({"10:00:00", "10:00:02", "10:00:02", "10:00:05", "10:00:06"}), 1);
    // Seconds: 0, 2, 3, 5, 6.
    const std::pair<double, int> at[] = {{-5, 1}, {0, 1},   {1.99, 1}, {2, 2}, {2.5, 2},
                                         {3, 3},  {4.9, 3}, {5, 4},    {6, 5}, {600, 5}};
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
    EXPECT_EQ(ReplayTimeline::FromTable(LogTable(), 1).lastRow(), 0);
    EXPECT_EQ(ReplayTimeline::FromTable(makeTable({"time"}, {}), 1).lastRow(), 0);
}
