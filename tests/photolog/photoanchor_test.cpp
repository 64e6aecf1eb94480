#include "photoanchor.h"

#include <gtest/gtest.h>

#include "datetimevalue.h"
#include "logtablebuilder.h"

using namespace ts;
using ts::test::MakeTable;

namespace {

LogTable Flight() {
    return MakeTable({{"Lat", "time"},
                      {"1", "2020-07-04T11:59:59Z"},
                      {"2", "2020-07-04T12:00:00Z"},
                      {"3", "no time here"},
                      {"4", "2020-07-05T12:00:00Z"}});
}

double Picker(int h, int m, int s) { return PickerDate() + EncodeTime(h, m, s); }

}  // namespace

TEST(PhotoAnchor, ByRowReadsTheTimeOfDayOfTheRow) {
    const LogTable t = Flight();
    ASSERT_TRUE(AnchorTimeOfRow(t, 2));
    EXPECT_EQ(TimeOfDayText(*AnchorTimeOfRow(t, 2)), "12:00:00");
    EXPECT_FALSE(AnchorTimeOfRow(t, 3));  // not a time
    EXPECT_FALSE(AnchorTimeOfRow(t, 5));  // no such row
    EXPECT_FALSE(AnchorTimeOfRow(t, 0));
    EXPECT_FALSE(AnchorTimeOfRow(MakeTable({{"Lat"}, {"1"}}), 1));
}

TEST(PhotoAnchor, ByTimeFindsTheFirstRowHoldingTheTimeText) {
    const LogTable t = Flight();
    EXPECT_EQ(FindAnchorByTime(t, Picker(12, 0, 0)), 2);
    EXPECT_EQ(FindAnchorByTime(t, Picker(11, 59, 59)), 1);
    EXPECT_EQ(FindAnchorByTime(t, Picker(12, 0, 1)), 0);
    EXPECT_EQ(FindAnchorByTime(LogTable(), Picker(12, 0, 0)), 0);
}

TEST(PhotoAnchor, ByDifferenceAndBackAgree) {
    const LogTable t = Flight();
    const double file = *EncodeDate(2024, 3, 1) + EncodeTime(8, 30, 0);
    // The camera runs 3:30 behind GPS time.
    EXPECT_EQ(FindAnchorByDiff(t, file, Picker(3, 30, 0), true), 2);
    EXPECT_EQ(FindAnchorByDiff(t, file, Picker(3, 30, 0), false), 0);
    EXPECT_EQ(FindAnchorByDiff(t, file, Picker(3, 29, 59), true), 1);

    // Found by GPS time, the difference shown is that of the two dates as well; either way it
    // leads back to the same row.
    const TimeDiff d = DiffBetween(file, Picker(12, 0, 0));
    EXPECT_FALSE(d.positive);
    EXPECT_EQ(TimeOfDayText(d.diff), "20:30:00");
    const double shown = PickerDate() + *ReadTimeOfDay(TimeOfDayText(d.diff));
    EXPECT_EQ(FindAnchorByDiff(t, file, shown, d.positive), 2);

    const double oldFile = *EncodeDate(2016, 5, 1) + EncodeTime(8, 30, 0);
    const TimeDiff old = DiffBetween(oldFile, Picker(12, 0, 0));
    EXPECT_TRUE(old.positive);
    const double oldShown = PickerDate() + *ReadTimeOfDay(TimeOfDayText(old.diff));
    EXPECT_EQ(FindAnchorByDiff(t, oldFile, oldShown, old.positive), 2);
}
