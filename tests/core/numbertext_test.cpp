/*
 * Pins the exact text that the number functions give for fixed decimals, shortest forms, integers,
 * decimal commas, durations and clock times. The tests compare whole strings, so one changed
 * character fails, and they share no state. The rounding cases rest on the binary value of a
 * double, which often lies a little off the decimal written in the source.
 */
#include "numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ts;

// The two tie rules on exact halves and their neighbours, the two signs of a rounded zero.
TEST(NumberText, FixedDecimalsRoundAndSignAsTheirRuleSays) {
    // A default FixedRule takes ties to the even digit and drops the sign of a rounded zero; the
    // other two differ from each other only in that sign.
    constexpr FixedRule even{}, away{Rounding::HalfAway, ZeroSign::Dropped},
        qt{Rounding::HalfAway, ZeroSign::Kept};
    struct Case {
        double value;
        int decimals;
        const char *even, *away, *qt;
    };
    // Under qt, -0.04 keeps its sign because a negative value was rounded to zero, while -0.0,
    // which is zero already, prints without one.
    const Case cases[] = {
        {0.125, 2, "0.12", "0.13", "0.13"},  // exactly half-way
        {-0.125, 2, "-0.12", "-0.13", "-0.13"},
        {2.5, 0, "2", "3", "3"},
        {3.5, 0, "4", "4", "4"},
        {9.5, 0, "10", "10", "10"},                 // the carry makes a new digit
        {-99.95, 1, "-100.0", "-100.0", "-100.0"},  // 99.9500000000000028...: not a tie
        {0.25, 1, "0.2", "0.3", "0.3"},             // 5 x 0.05, a barometric height
        {1.005, 2, "1.00", "1.00", "1.00"},         // 1.00499999999999989...
        {-0.04, 1, "0.0", "0.0", "-0.0"},
        {-0.5, 0, "0", "-1", "-1"},
        {-0.0, 2, "0.00", "0.00", "0.00"},
        {0, 0, "0", "0", "0"},
        {1e22, 1, "10000000000000000000000.0", "10000000000000000000000.0",
         "10000000000000000000000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FixedText(c.value, c.decimals, even), c.even);
        EXPECT_EQ(FixedText(c.value, c.decimals, away), c.away);
        EXPECT_EQ(FixedText(c.value, c.decimals, qt), c.qt);
    }
    // 309 digits before the point, the point itself and 2 decimals make 312 characters.
    EXPECT_EQ(FixedText(std::numeric_limits<double>::max(), 2).size(), 312u);
    EXPECT_EQ(FixedText(NAN, 2), "");
    EXPECT_EQ(FixedText(-INFINITY, 2, qt), "");
}

TEST(NumberText, ShortestTextsReadBackAsTheSameNumber) {
    EXPECT_EQ(ShortestText(0.1), "0.1");
    EXPECT_EQ(ShortestText(-2.5), "-2.5");
    EXPECT_EQ(ShortestText(1e-7), "1e-07");
    // With PastE15 a small number is written out in digits; the exponent form is back at 1e15.
    EXPECT_EQ(ShortestText(1e-7, Exponent::PastE15), "0.0000001");
    EXPECT_EQ(ShortestText(4294967296.5, Exponent::PastE15), "4294967296.5");
    EXPECT_EQ(ShortestText(1e15, Exponent::PastE15), "1e+15");
    std::string out = "x=";
    AppendShortest(out, 1.0 / 3);
    EXPECT_EQ(out, "x=0.3333333333333333");
}

TEST(IntToText, PlainDecimal) {
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(153), "153");
    EXPECT_EQ(IntToText(-7), "-7");
    EXPECT_EQ(IntToText(-2147483648LL), "-2147483648");
    std::string out = "n=";
    AppendInteger(out, -12);
    EXPECT_EQ(out, "n=-12");
}

TEST(NumberText, DecimalCommasAndPoints) {
    EXPECT_EQ(DecimalPoint("48,1234567"), "48.1234567");
    EXPECT_EQ(DecimalPoint("a,b,1"), "a.b.1");
    // Only the comma in 01,5 has a digit on both sides; the one after the 5 and the last one stay.
    EXPECT_EQ(DecimalPoint("10:00:01,5, late,", Commas::BetweenDigits), "10:00:01.5, late,");
    EXPECT_EQ(DecimalPoint(",5", Commas::BetweenDigits), ",5");
    std::string text = "1.25.3";
    DecimalComma(text);
    EXPECT_EQ(text, "1,25,3");
}

TEST(NumberText, DurationsAndClockTimes) {
    EXPECT_EQ(DurationText(-5), "0:00:00");
    // Rounding comes before the split into fields: 3599.6 becomes 3600 and so a full hour.
    EXPECT_EQ(DurationText(3599.6), "1:00:00");
    EXPECT_EQ(DurationText(90061), "25:01:01");
    EXPECT_EQ(DurationText(59.4, Hours::FromAnHourOn), "0:59");
    EXPECT_EQ(DurationText(3599.4, Hours::FromAnHourOn), "59:59");
    EXPECT_EQ(DurationText(3600, Hours::FromAnHourOn), "1:00:00");
    EXPECT_EQ(DurationText(89, Hours::NoSeconds), "0:01");
    EXPECT_EQ(DurationText(90, Hours::NoSeconds), "0:02");
    EXPECT_EQ(DurationText(3600 * 26 + 59 * 60 + 40, Hours::NoSeconds), "27:00");
    EXPECT_EQ(ClockText(0), "00:00:00");
    EXPECT_EQ(ClockText(86399), "23:59:59");
    // Clock times wrap at midnight in both directions, whereas durations count hours on past 24.
    EXPECT_EQ(ClockText(86400 + 61), "00:01:01");
    EXPECT_EQ(ClockText(-1), "23:59:59");
}
