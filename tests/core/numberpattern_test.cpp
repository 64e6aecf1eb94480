/*
 * Pins the text FormatPattern produces, first with tables of hand-picked values, then with 200000
 * random values compared against roundedReference. That helper rounds a string of decimal digits,
 * so it shares no arithmetic with the function under test. Expected texts use a decimal comma
 * throughout.
 */
#include "numberpattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

using namespace ts;

TEST(FormatPattern, PrintsByPattern) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {12.34, "##0.0 A", "12,3 A"},
        {0.05, "##0.0 A", "0,1 A"},  // binary 0.05 lies just above the half
        {5, "00", "05"},
        {7, "#0:", "7:"},
        {60, "#0:", "60:"},
        {12345, "#0:", "12345:"},  // digits beyond the places are all printed
        {24.5, "##0 \xC2\xB0 C", "25 \xC2\xB0 C"},
        {61.7, "##0.00 m", "61,70 m"},
        {1234567.89, "0.0", "1234567,9"},  // no grouping
        {0, "##0.0", "0,0"},
        {0.4, "#", ""},
        {0.5, "#", "1"},
        {0.125, "0.00", "0,13"},  // exact half: away from zero
        {-0.125, "0.00", "-0,13"},
        {2.675, "0.00", "2,67"},  // binary 2.675 lies below the half
        {9.96, "0.0", "10,0"},
        {99.95, "0.0", "100,0"},
        {-2.5, "#0.0 m/s", "-2,5 m/s"},
        {-0.04, "0.0", "0,0"},  // rounds to zero: no sign
        {1.5, "0.##", "1,5"},
        {1, "0.##", "1"},
        {12.5, ".00", "12,50"},
        {1, "0.000000000000000000000000", "1,000000000000000000000000"},
        {1e-320, "0.0", "0,0"},
        {3, "abc", "abc"},
        // Places then plain text, and the patterns that are not so.
        {1234.5, "#0.0 m/s", "1234,5 m/s"},
        {-0.5, ".00", "-,50"},
        {1.25, "0.0 m.", "1,3 m."},
        {1.25, "x0.0", "x1,3"},
        {5, "0 h 0", "0 h 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPattern(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
}

// The arguments are floats, whose error is far larger than a double's: 0.05f lies slightly above
// 0.05, so one decimal gives 0,1.
TEST(FormatPattern, ThirtyTwoBitValuesRoundOnTheirOwnDigits) {
    EXPECT_EQ(FormatPattern(125 * 0.1f, "##0.0 A"), "12,5 A");
    EXPECT_EQ(FormatPattern(0.05f, "##0.0 A"), "0,1 A");
    EXPECT_EQ(FormatPattern(10000.0f, "0.0"), "10000,0");
    EXPECT_EQ(FormatPattern(-10000.0f, "0.0"), "-10000,0");
}

// When the exponent form takes over, the text of the pattern goes too: 1e300 gives 1E300 without
// the " A". The same holds for NAN and INF.
TEST(FormatPattern, ValuesBeyondThePatternStayShort) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {1e300, "1E300"},
        {-1.5e20, "-1,5E20"},
        {1e18, "1E18"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatPattern(c.value, "##0.0 A"), c.expected);
    // Doubles are 16 apart at this size, so the literal is already stored as ...680 before
    // formatting.
    EXPECT_EQ(FormatPattern(123456789012345678.0, "0"), "123456789012345680");
}

namespace {

// Independent reference: round the 18-digit decimal form half away from zero.
std::string roundedReference(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    // Skips the point at buf[1], leaving 18 digits. For 9.96 they start with 996.
    std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 17);
    const int intLen = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    // Number of leading digits that survive. 9.96 with one decimal keeps 2; 0.05 with one decimal
    // keeps 0, and its first digit then decides the rounding.
    const int keep = intLen + decimals;
    std::string kept = keep <= 0 ? "" : digits.substr(0, std::min(keep, 18));
    if (keep > 18) kept.append(static_cast<size_t>(keep - 18), '0');
    // A negative keep means the first dropped place is a zero ahead of all the digits, so nothing
    // rounds up, and the index stays valid.
    if (keep >= 0 && keep < 18 && digits[static_cast<size_t>(keep)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i)
            kept[static_cast<size_t>(i)] = '0';
        // Running off the front means all kept digits were nines or there were none: 99 became 00
        // and now 100, which is split below into 10,0.
        if (i >= 0)
            ++kept[static_cast<size_t>(i)];
        else
            kept = "1" + kept;
    }
    // Guarantees at least one digit before the comma: 0.05 rounded to "1" becomes "01", hence 0,1.
    if (kept.size() < static_cast<size_t>(decimals) + 1)
        kept.insert(0, static_cast<size_t>(decimals) + 1 - kept.size(), '0');
    std::string whole = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
    // Strips leading zeros but leaves the last digit; the minimum also covers an all-zero text,
    // where the search returns npos.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const std::string frac = kept.substr(kept.size() - static_cast<size_t>(decimals));
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    return (v < 0 && !zero ? "-" : "") + whole + (decimals ? "," + frac : "");
}

}  // namespace

TEST(FormatPattern, AgreesWithRoundingTheEighteenDigitForm) {
    // The fixed seed repeats the same values on each run.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(rng() % 8);
        double v = 0;
        switch (rng() % 3) {
            case 0:  // any magnitude the patterns meet
                v = unit(rng) * std::pow(10.0, static_cast<int>(rng() % 28) - 10);
                break;
            case 1: {  // a few steps off a half-way point
                const double half =
                    (static_cast<double>(rng() % 100000) + 0.5) / std::pow(10.0, decimals);
                v = half;
                // Moves zero to three representable values down or up, so exact halves such as
                // 0.125 are tested along with their closest neighbours.
                for (int s = static_cast<int>(rng() % 7) - 3; s != 0; s += s < 0 ? 1 : -1)
                    v = std::nextafter(v, s < 0 ? 0.0 : 1e300);
                break;
            }
            default:  // short decimal texts ending in 5, as logged
                // For example 267 with two decimals gives 2675 / 1000 = 2.675, whose binary value
                // decides the direction.
                v = static_cast<double>(rng() % 1000000 * 10 + 5) / std::pow(10.0, decimals + 1);
        }
        if (rng() % 2) v = -v;
        if (std::fabs(v) >= 1e17) continue;
        const std::string pattern =
            decimals ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
        ASSERT_EQ(FormatPattern(v, pattern), roundedReference(v, decimals))
            << std::setprecision(20) << v << " with " << pattern;
    }
}
