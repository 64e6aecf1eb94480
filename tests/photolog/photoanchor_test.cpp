#include "photoanchor.h"

#include <gtest/gtest.h>

#include "../support/maketable.h"
#include "datetimevalue.h"

using namespace ts;
using ts::test::makeTable;

namespace {

LogTable Flight() {
    return makeTable({"Lat", "time"}, {{"1", "2020-07-04T11:59:59Z"},
                                       {"2", "2020-07-04T12:00:00Z"},
                                       {"3", "no time here"},
                                       {"4", "2020-07-05T12:00:00Z"}});
}

double Picker(int h, int m, int s) { return PickerDate() + EncodeTime(h, m, s); }

}  // namespace

TEST(PhotoAnchor, ByRowReadsTheTimeOfDayOfTheRow) {
    const LogTable t = Flight();
    ASSERT_TRUE(AnchorTimeOfRow(t, 2));
    EXPECT_EQ(ClockTextOf(*AnchorTimeOfRow(t, 2)), "12:00:00");
    EXPECT_FALSE(AnchorTimeOfRow(t, 3));  // not a time
    EXPECT_FALSE(AnchorTimeOfRow(t, 5));  // no such row
    EXPECT_FALSE(AnchorTimeOfRow(t, 0));
    EXPECT_FALSE(AnchorTimeOfRow(makeTable({"Lat"}, {{"1"}}), 1));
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

    // Found by GPS time, the difference shown is that of the times of day, the shorter way
    // round, whatever the dates; either way it leads back to the same row.
    for (const double photo : {file, *EncodeDate(2016, 5, 1) + EncodeTime(8, 30, 0)}) {
        const TimeDiff d = DiffBetween(photo, Picker(12, 0, 0));
        EXPECT_TRUE(d.positive);
        EXPECT_EQ(ClockTextOf(d.diff), "03:30:00");
        EXPECT_EQ(FindAnchorByDiff(t, photo, Picker(3, 30, 0), d.positive), 2);
    }
}

// A camera whose clock was never set dates its photos around 2000, before the picker's date:
// the difference still counts as a duration, for either sign.
TEST(PhotoAnchor, TheDifferenceIsADurationWhateverTheCamerasDate) {
    const LogTable t = Flight();
    const double ahead = *EncodeDate(2001, 1, 1) + EncodeTime(13, 0, 0);
    const double behind = *EncodeDate(2001, 1, 1) + EncodeTime(11, 0, 0);
    EXPECT_EQ(FindAnchorByDiff(t, ahead, Picker(1, 0, 0), false), 2);
    EXPECT_EQ(FindAnchorByDiff(t, behind, Picker(1, 0, 0), true), 2);
    EXPECT_EQ(FindAnchorByDiff(t, ahead, Picker(1, 0, 1), false), 1);

    const TimeDiff back = DiffBetween(ahead, Picker(12, 0, 0));
    EXPECT_FALSE(back.positive);
    EXPECT_EQ(ClockTextOf(back.diff), "01:00:00");

    // Across midnight either way, and from an unreadable file time (0).
    EXPECT_EQ(ClockTextOf(DiffTarget(*EncodeDate(2001, 1, 1) + EncodeTime(0, 30, 0),
                                     Picker(1, 0, 0), false)),
              "23:30:00");
    EXPECT_EQ(ClockTextOf(DiffTarget(behind, Picker(13, 0, 0), true)), "00:00:00");
    EXPECT_EQ(ClockTextOf(DiffTarget(0, Picker(1, 0, 0), false)), "23:00:00");
    const TimeDiff overMidnight = DiffBetween(EncodeTime(23, 30, 0), Picker(0, 15, 0));
    EXPECT_TRUE(overMidnight.positive);
    EXPECT_EQ(ClockTextOf(overMidnight.diff), "00:45:00");
}
