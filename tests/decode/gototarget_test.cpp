/*
 * Checks that Go to text, either a point number or a time of day, finds the right row of a small
 * table or none.
 */
#include "gototarget.h"

#include <gtest/gtest.h>

#include "../support/maketable.h"

using namespace ts;

TEST(GoToTarget, PointNumbersAndTimesOfDay) {
    // Row 3 has no readable time, so a search by time must pass over it.
    const LogTable t = test::makeTable({"time"}, {{"2026-05-14T10:00:00Z"},
                                                  {"2026-05-14T10:00:02Z"},
                                                  {"garbage"},
                                                  {"2026-05-14T10:01:00Z"}});
    struct Case {
        const char* text;
        std::optional<int> row;
    };
    // A time picks the first point at or after it: 10:00:03 skips row 3 and gives 4, while
    // 10:01:01 is past the last point and gives none.
    const Case cases[] = {
        {"1", 1},     {" 4 ", 4},     {"0", {}},           {"5", {}},        {"10:00:01", 2},
        {"10:00", 1}, {"9:59:59", 1}, {"10:00:03", 4},     {"10:01:01", {}}, {"25:00", {}},
        {"abc", {}},  {"", {}},       {"10:00:00:00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindGoToRow(t, c.text), c.row);
    }
    EXPECT_EQ(FindGoToRow(LogTable(), "10:00"), std::nullopt);
}
