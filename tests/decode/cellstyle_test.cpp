/*
 * Checks how a table cell gets its background colour. The row's state picks a base colour, failed
 * before selected before the even or odd stripe, and then the column name may add a tint to it.
 */
#include "cellstyle.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

struct Case {
    int row;
    int selected;
    bool failed;
    const char* column;
    Rgb expected;
};

// A name with "_Current" adds 8 to blue and one with "_Temp" adds 8 to red, so 0xDDDDDD becomes
// 0xDDDDE5 or 0xE5DDDD, and a name with both gets both.
TEST(CellStyle, BackgroundDecidesByRowStateThenTintsByColumn) {
    const Case cases[] = {
        {2, -1, false, "Voltage", 0xDDDDDD},
        {3, -1, false, "Voltage", 0xEEEEEE},
        {2, -1, false, "M1_Current", 0xDDDDE5},
        {3, -1, false, "M1_Current", 0xEEEEF6},
        {4, -1, false, "BL1_Temp", 0xE5DDDD},
        {4, -1, false, "X_Current_Temp", 0xE5DDE5},
        {5, 5, false, "Voltage", 0xEEEE99},
        {5, 5, false, "M2_Current", 0xEEEEA1},
        {6, 5, false, "Voltage", 0xDDDDDD},
        // a failed row stays red even when selected; red cannot pass 255
        {5, 5, true, "Voltage", 0xFF0000},
        {7, -1, true, "BL1_Temp", 0xFF0000},
        {7, -1, true, "M3_Current", 0xFF0008},
        // tints are case-sensitive and need the underscore
        {2, -1, false, "Current", 0xDDDDDD},
        {2, -1, false, "m1_current", 0xDDDDDD},
        {2, -1, false, "", 0xDDDDDD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(CellBackground(c.row, c.selected, c.failed, c.column), c.expected);
    }
}

// 0xFA is 250, and 250 + 8 would be 258; the channel stops at 255 and must not carry into its
// neighbour.
TEST(CellStyle, TintClampsEachChannelAt255) {
    EXPECT_EQ(ApplyColumnTint(0xFAFAFA, "M1_Current"), 0xFAFAFFu);
    EXPECT_EQ(ApplyColumnTint(0xFAFAFA, "BL1_Temp"), 0xFFFAFAu);
}

}  // namespace
