/*
 * Checks that reading a separated text by field number, by count and by splitting agree on what a
 * field is, and how Substring clamps its range. Fields count from 1, a number outside the text
 * gives an empty field, and a separator at the end opens no further one.
 */
#include "textutil.h"

#include <gtest/gtest.h>

using namespace ts;

TEST(GetField, FieldsBetweenSeparators) {
    struct Case {
        int n;
        const char* text;
        const char* expected;
    } cases[] = {
        {1, "", ""},     {3, "", ""},     {1, "abc", "abc"}, {2, "abc", ""},   {0, "a,b", ""},
        {-1, "a,b", ""}, {2, "a,,b", ""}, {3, "a,,b", "b"},  {2, "a,b,", "b"}, {3, "a,b,", ""},
        {4, "a,b,", ""}, {1, ",x", ""},   {2, ",x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetField(c.n, c.text, ','), c.expected) << c.n << " of '" << c.text << "'";
}

// An empty text has no field, yet a lone comma has one: the empty text before it.
TEST(CountChar, CountsFieldsNotSeparators) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"", 0}, {"5", 1}, {"1,2,3", 3}, {"1,2,3,", 3}, {",", 1}, {",,", 2}};
    for (const Case& c : cases) EXPECT_EQ(CountChar(c.text, ','), c.expected) << c.text;
}

TEST(CountChar, LastFieldIsGetFieldOfCount) {
    // None of these ends in a comma. For "a,b," the count is 2 and field 2 is b, while the text
    // after the last comma is empty, so the comparison below would not hold.
    for (const char* t : {"a", "a,b", "a,,c", ",b", "12,3,45,6"}) {
        const int n = CountChar(t, ',');
        const std::string_view text(t);
        EXPECT_EQ(GetField(n, t, ','),
                  text.substr(text.rfind(',') == std::string_view::npos ? 0 : text.rfind(',') + 1));
        EXPECT_EQ(GetField(n + 1, t, ','), "");
    }
}

TEST(Substring, ClampsLikeTheTextFunctions) {
    EXPECT_EQ(Substring("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Substring("abcdef", 0, 2), "ab");  // start below 1 counts as 1, count kept
    EXPECT_EQ(Substring("abcdef", -5, 2), "ab");
    EXPECT_EQ(Substring("abcdef", 5, 10), "ef");
    EXPECT_EQ(Substring("abcdef", 7, 1), "");
    EXPECT_EQ(Substring("abcdef", 1, 0), "");
    EXPECT_EQ(Substring("abc", 3, -1), "");
}

TEST(TextUtil, SplitFieldsAgreesWithGetFieldAndCountChar) {
    for (std::string_view text :
         {"", "5", "abc", ",", ",,", "a,,b", "a,b,", "1,2,3", ",a", "a,b,,"}) {
        std::vector<std::string_view> fields;
        SplitFields(text, ',', fields);
        ASSERT_EQ(static_cast<int>(fields.size()), CountChar(text, ',')) << text;
        // The list counts from 0 and GetField from 1, hence the added 1.
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i], GetField(static_cast<int>(i) + 1, text, ',')) << text << " " << i;
    }
}
