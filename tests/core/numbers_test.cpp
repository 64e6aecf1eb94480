/*
 * Checks the two functions that turn text into an optional number, ReadInteger and ReadDecimal.
 * Two tables pair a text with the value it must give, or with nothing when the whole text has to
 * be refused. Digit strings longer than a double can hold follow, and then random short numbers
 * compared bit by bit with std::from_chars. A failing row prints its text, so a new case needs
 * just a new row.
 */
#include "numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <random>
#include <string>

using namespace ts;

// Hex digits give the 32-bit pattern, so "$FFFFFFFF" is -1, while the decimal "2147483648" is one
// past the maximum and gives nothing. Spaces are accepted before the number but not after it,
// unlike in ReadDecimal.
TEST(ReadInteger, DecimalAndHexForms) {
    struct Case {
        const char* text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"007", 7},
        {"  42", 42},
        {"+7", 7},
        {"-7", -7},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"0000000000000000000000007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"42 ", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
        {"--1", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadInteger(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ReadDecimal, CommaIsTheOnlySeparator) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"12,5", 12.5},
        {" 12,5 ", 12.5},
        {"-1,5E3", -1500},
        {"1e-2", 0.01},
        {"2E+2", 200},
        {",5", 0.5},
        {"5,", 5},
        {"+3", 3},
        {"007", 7},
        {"1e-400", 0.0},  // too small for a double, yet a number
        {"1.5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
        {"e5", std::nullopt},
        {"5e", std::nullopt},
        {"5e+", std::nullopt},
        {"1e400", std::nullopt},
        {"abc", std::nullopt},
        {"1 000", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ReadDecimal, LongDigitStrings) {
    EXPECT_EQ(ReadDecimal(std::string(450, '0') + "5"), 5.0);
    EXPECT_EQ(ReadDecimal("0," + std::string(450, '0') + "1"), 0.0);
    // 450 ones are about 1.1e449, far above the double maximum of about 1.8e308; the exponent -440
    // brings the same digits down to about 1.1e9. The range may therefore be judged only once
    // digits and exponent are taken together.
    EXPECT_EQ(ReadDecimal(std::string(450, '1')), std::nullopt);       // beyond the double range
    const auto scaled = ReadDecimal(std::string(450, '1') + "e-440");  // back into range
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(*scaled, 1111111111.1111111, 1e-3);
}

TEST(ReadDecimal, ShortNumbersReadAsFromChars) {
    // Short numbers take a quicker road; it must give the same double to the last bit.
    std::mt19937_64 gen(11);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(gen() % 17);
        const bool negative = gen() % 3 == 0;
        // A quarter of the numbers get -1, which d + 1 cannot equal, so they have no comma. The
        // others get 1 to digits: a comma may follow the last digit, as in "42,", but does not
        // come before the first.
        const int point = gen() % 4 == 0 ? -1 : 1 + static_cast<int>(gen() % digits);
        std::string text = negative ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            text += static_cast<char>('0' + gen() % 10);
            if (d + 1 == point) text += ',';
        }
        std::string dotted = text;
        // std::from_chars knows the point as its separator, so it gets a copy with the comma
        // replaced.
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        double expected = 0;
        std::from_chars(dotted.data(), dotted.data() + dotted.size(), expected);
        const auto got = ReadDecimal(text);
        ASSERT_TRUE(got) << text;
        // Comparing the bits also tells -0.0 from 0.0, which == takes as equal; a text such as
        // "-0" can occur here.
        ASSERT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(expected)) << text;
    }
}
