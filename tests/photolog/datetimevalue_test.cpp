#include "datetimevalue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ts;

// An impossible date gives no value, which differs from 0.0, the valid value of the starting day.
// 2021 has no 29 February, and there is no month 13. 18:00 is 18 / 24 = 0.75 of a day.
TEST(DateTimeValue, DayCountsStartOn30December1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2017, 8, 30), 42977.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_FALSE(EncodeDate(2021, 2, 29));
    EXPECT_FALSE(EncodeDate(2020, 13, 1));
    EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0), 0.75);
}

TEST(DateTimeValue, ClockTextRoundsToTheMillisecondThenDropsIt) {
    const double day = *EncodeDate(2020, 7, 4);
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {day + EncodeTime(12, 0, 5, 999), "12:00:05"},
        {day + EncodeTime(23, 59, 59, 999) + 0.4 / kMsPerDay, "23:59:59"},
        {day + EncodeTime(23, 59, 59, 999) + 0.6 / kMsPerDay, "00:00:00"},  // rounds up a day
        {-(day + EncodeTime(6, 30, 0)), "06:30:00"},                        // |v|
        {0.0, "00:00:00"},
        // a difference of two values: 2 days and 3 seconds
        {(day + EncodeTime(10, 0, 3)) - (day - 2 + EncodeTime(10, 0, 0)), "00:00:03"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockTextOf(c.value), c.text) << c.value;
}

TEST(DateTimeValue, ReadsGpsDateTimeFromTimeCells) {
    const double july4 = *EncodeDate(2020, 7, 4);
    struct Case {
        const char* cell;
        std::optional<double> value;
    } cases[] = {
        {"2020-07-04T12:00:05Z", july4 + EncodeTime(12, 0, 5)},
        {"2020-07-04T12:00:05,5Z", july4 + EncodeTime(12, 0, 5)},  // 8 characters after "T"
        {"2020-7-4T12:00:05", july4 + EncodeTime(12, 0, 5)},
        {"2020-07-04T12:00:5", july4 + EncodeTime(12, 0, 5)},
        {"2020-07-04", std::nullopt},            // no "T"
        {"T12:00:05", std::nullopt},             // no date
        {"2020-07-04T12:00Z", std::nullopt},     // no seconds
        {"2020-07-04T25:00:00Z", std::nullopt},  // no such hour
        {"2020-02-30T12:00:00Z", std::nullopt},  // no such day
        {"2020/07/04T12:00:00Z", std::nullopt},  // wrong separator
        {"", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = ReadGpsDateTime(c.cell);
        // An assertion rather than an expectation: it ends the test on a mismatch, so below both
        // optionals hold a value and can be dereferenced.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.cell;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.cell;
        }
    }
}

// The text is cut out without being checked as a time, and it is shorter when fewer than eight
// characters are left, down to empty for "xT".
TEST(DateTimeValue, TimeTextIsTheEightCharactersAfterTheFirstT) {
    EXPECT_EQ(TimeTextOfCell("2020-07-04T12:00:05Z"), "12:00:05");
    EXPECT_EQ(TimeTextOfCell("2020-07-04T12:00"), "12:00");
    EXPECT_EQ(TimeTextOfCell("12:00:05 and more"), "12:00:05");  // no "T": from the start
    EXPECT_EQ(TimeTextOfCell("xT"), "");
}

// 12:00:05,5 is 43200000 + 5500 = 43205500 ms of the day. Digits after the third are cut, not
// rounded, so ",1239" gives 123 ms, and a separator without digits counts as no fraction.
TEST(DateTimeValue, FractionsOfTrackTimesAndTheirText) {
    const double july4 = *EncodeDate(2020, 7, 4);
    struct Case {
        const char* cell;
        int ms;  // of the day; -1: none
    } cases[] = {
        {"2020-07-04T12:00:05,5Z", 43205500},   // the table's decimal comma
        {"2020-07-04T12:00:05.25Z", 43205250},  // or a point
        {"2020-07-04T12:00:05,1239Z", 43205123}, {"2020-07-04T12:00:05Z", 43205000},
        {"2020-07-04T12:00:05,Z", 43205000},     {"2020-07-04 12:00:05,5", -1},
    };
    for (const Case& c : cases) {
        const auto v = ReadGpsDateTimeWithFraction(c.cell);
        ASSERT_EQ(v.has_value(), c.ms >= 0) << c.cell;
        if (v) {
            // A day count near 44000 leaves a double too little precision for exact milliseconds,
            // so the difference is rounded before it is compared.
            EXPECT_EQ(std::llround((*v - july4) * kMsPerDay), c.ms) << c.cell;
        }
    }
    // The fraction is written only when it is not zero, with a comma and three digits: 50 ms
    // becomes ",050". Rounding up past the last millisecond of the day carries into the date, here
    // to 5 July.
    EXPECT_EQ(GpsDateTimeText(july4 + EncodeTime(12, 0, 5)), "2020-07-04T12:00:05");
    EXPECT_EQ(GpsDateTimeText(july4 + EncodeTime(9, 3, 1, 50)), "2020-07-04T09:03:01,050");
    EXPECT_EQ(GpsDateTimeText(july4 + EncodeTime(23, 59, 59, 999) + 0.6 / kMsPerDay),
              "2020-07-05T00:00:00");
}
