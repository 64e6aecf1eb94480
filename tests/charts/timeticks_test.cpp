#include "timeticks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/maketable.h"

using namespace ts;
using ts::test::makeTable;

namespace {

// A run of rows `step` seconds apart from `start` (seconds of 2026-05-14 as written).
struct Run {
    int start;
    int rows;
    int step = 1;
};

// The "time" cells of the runs one after the other, written in `zone` ("Z", "+02:00").
LogTable Log(const std::vector<Run>& runs, const std::string& zone = "Z") {
    std::vector<std::vector<std::string>> rows;
    for (const Run& run : runs)
        for (int i = 0; i < run.rows; ++i) {
            const int s = run.start + i * run.step;
            char text[40];
            std::snprintf(text, sizeof text, "2026-05-14T%02d:%02d:%02d", s / 3600, s / 60 % 60,
                          s % 60);
            rows.push_back({text + zone});
        }
    return makeTable({"time"}, rows);
}

// Labels take 8 pixels a character and keep 16 from their neighbours.
TickRoom Room(double pixels) {
    TickRoom room;
    room.axisPixels = pixels;
    room.maxTicks = 6;
    room.labelWidth = [](const std::string& label) { return 8.0 * label.size() + 16; };
    return room;
}

std::vector<TimeTick> Ticks(const LogTable& table, XAxisMode mode, double lower, double upper,
                            double pixels = 1200) {
    const auto times = RowTimes::FromTable(table);
    if (!times) return {};
    return TimeTicks(*times, mode, lower, upper, Room(pixels));
}

// "row label" of each tick, a gap's mark as "row label (gap)".
std::vector<std::string> Described(const std::vector<TimeTick>& ticks) {
    std::vector<std::string> out;
    for (const TimeTick& t : ticks) {
        char row[32];
        std::snprintf(row, sizeof row, "%g", t.row);
        out.push_back(std::string(row) + " " + t.label + (t.gap ? " (gap)" : ""));
    }
    return out;
}

constexpr int kTen = 10 * 3600;
// Ten minutes, half an hour without points, ten minutes more.
const std::vector<Run> kGap = {{kTen, 600}, {kTen + 2400, 600}};

}  // namespace

// A gap gets one mark at the row after it, with that row's time; the round times go on after
// it at the step the points around it need. Times with a zone read as the log writes them;
// a clock that steps back stands still and goes on with its next rise.
TEST(TimeTicks, GapsZonesAndClocksThatStepBack) {
    struct Case {
        const char* name;
        LogTable table;
        XAxisMode mode;
        double lower, upper;
        std::vector<std::string> ticks;
    };
    const Case cases[] = {
        {"30-minute gap, flight time",
         Log(kGap),
         XAxisMode::FlightTime,
         1,
         1200,
         {"1 0:00", "301 5:00", "601 40:00 (gap)", "901 45:00"}},
        {"30-minute gap, time of day in +02:00",
         Log({{kTen + 7200, 600}, {kTen + 7200 + 2400, 600}}, "+02:00"),
         XAxisMode::TimeOfDay,
         1,
         1200,
         {"1 12:00:00", "301 12:05:00", "601 12:40:00 (gap)", "901 12:45:00"}},
        {"zoomed in on the gap: every second beside it, one mark for it",
         Log(kGap),
         XAxisMode::FlightTime,
         598,
         603,
         {"598 9:57", "599 9:58", "600 9:59", "601 40:00 (gap)", "602 40:01", "603 40:02"}},
        {"the gap outside the range",
         Log(kGap),
         XAxisMode::FlightTime,
         700,
         1200,
         {"721 42:00", "841 44:00", "961 46:00", "1081 48:00"}},
        {"written 10:00:17+02:00, read as 10:00:17",
         Log({{kTen + 17, 31}}, "+02:00"),
         XAxisMode::TimeOfDay,
         1,
         31,
         {"4 10:00:20", "9 10:00:25", "14 10:00:30", "19 10:00:35", "24 10:00:40", "29 10:00:45"}},
        {"six hours in +05:30: whole hours of that zone",
         Log({{kTen, 2161, 10}}, "+05:30"),
         XAxisMode::TimeOfDay,
         1,
         2161,
         {"1 10:00:00", "361 11:00:00", "721 12:00:00", "1081 13:00:00", "1441 14:00:00",
          "1801 15:00:00", "2161 16:00:00"}},
        {"a clock that steps back 20 minutes, time of day",
         Log({{kTen, 600}, {kTen - 600, 600}}),
         XAxisMode::TimeOfDay,
         1,
         1200,
         {"1 10:00:00", "301 10:05:00", "602 10:10:00", "902 10:15:00"}},
        {"a clock that steps back 20 minutes, flight time",
         Log({{kTen, 600}, {kTen - 600, 600}}),
         XAxisMode::FlightTime,
         1,
         1200,
         {"1 0:00", "301 5:00", "602 10:00", "902 15:00"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Described(Ticks(c.table, c.mode, c.lower, c.upper)), c.ticks) << c.name;
}

// At any width no label reaches into another's room and a gap has a mark; with room, each
// gap has its own and the round times go on after the last one.
TEST(TimeTicks, LabelsNeverOverlap) {
    const LogTable gap = Log(kGap);
    const LogTable gaps = Log({{kTen, 600}, {kTen + 2400, 600}, {kTen + 4800, 1200}});
    const LogTable hours = Log({{0, 8641, 10}});
    const TickRoom widths = Room(0);
    for (const LogTable* table : {&gap, &gaps, &hours})
        for (const XAxisMode mode : {XAxisMode::FlightTime, XAxisMode::TimeOfDay})
            for (const double pixels : {120.0, 200.0, 320.0, 448.0, 800.0, 1920.0}) {
                const int last = table->rowCount() - 1;
                const std::vector<TimeTick> ticks = Ticks(*table, mode, 1, last, pixels);
                const std::string what = std::to_string(last) + " rows, " + XAxisModeName(mode) +
                                         ", " + std::to_string(pixels);
                ASSERT_FALSE(ticks.empty()) << what;
                for (size_t i = 1; i < ticks.size(); ++i) {
                    const double apart = (ticks[i].row - ticks[i - 1].row) / (last - 1) * pixels;
                    EXPECT_GE(apart, (widths.labelWidth(ticks[i - 1].label) +
                                      widths.labelWidth(ticks[i].label)) /
                                         2)
                        << what << ": " << ticks[i - 1].label << " and " << ticks[i].label;
                }
                if (table == &hours) continue;
                int marks = 0;
                for (const TimeTick& t : ticks) marks += t.gap;
                EXPECT_GE(marks, 1) << what;
                if (pixels >= 448) {
                    EXPECT_EQ(marks, table == &gap ? 1 : 2) << what;
                    EXPECT_FALSE(ticks.back().gap) << what << ": nothing after the last gap";
                }
            }
}
