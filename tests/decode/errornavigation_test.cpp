/*
 * Checks the jump from the selected row to the next or previous row with an error. Both functions
 * take the list of error entries, the number of table rows and the selected row, and give nothing
 * where there is no further error or the table has fewer than ten rows.
 */
#include "errornavigation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

using namespace ts;

namespace {

// Adds the entries in the order given, so a test can choose that order.
ErrorLineList Lines(std::initializer_list<ErrorLine> entries) {
    ErrorLineList list;
    for (const ErrorLine& e : entries) list.add(e.row, e.column);
    return list;
}

struct Case {
    const char* what;
    int tableRows;
    int selected;
    std::optional<ErrorLine> next;
    std::optional<ErrorLine> prev;
};

TEST(ErrorNavigation, WalksRowsNumericallyWithoutWrap) {
    // "100,2" sorts before "12,4" as text; the walk must still go 5, 12, 100.
    const ErrorLineList list = Lines({{5, 1}, {12, 4}, {100, 2}});
    // A selection of -1 lies before the first row, so going on finds the first error and going
    // back finds none.
    const Case cases[] = {
        {"nothing selected", 200, -1, ErrorLine{5, 1}, std::nullopt},
        {"from 0", 200, 0, ErrorLine{5, 1}, std::nullopt},
        {"from the first error", 200, 5, ErrorLine{12, 4}, std::nullopt},
        {"between", 200, 12, ErrorLine{100, 2}, ErrorLine{5, 1}},
        {"from the last error", 200, 100, std::nullopt, ErrorLine{12, 4}},
        {"beyond every error", 200, 150, std::nullopt, ErrorLine{100, 2}},
        {"nine rows is too few", 9, 0, std::nullopt, std::nullopt},
        {"ten rows is enough", 10, 0, ErrorLine{5, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NextErrorLine(list, c.tableRows, c.selected), c.next);
        EXPECT_EQ(PrevErrorLine(list, c.tableRows, c.selected), c.prev);
    }
}

// Row 12 has two entries. Coming from above, the walk enters it at column 3, and coming from below
// at column 7. From row 12 itself both are passed over, or the selection would stay where it is.
TEST(ErrorNavigation, SkipsOtherEntriesOfTheSelectedRow) {
    const ErrorLineList list = Lines({{12, 7}, {12, 3}, {30, 1}});
    EXPECT_EQ(NextErrorLine(list, 50, 5), (ErrorLine{12, 3}));
    EXPECT_EQ(PrevErrorLine(list, 50, 20), (ErrorLine{12, 7}));
    EXPECT_EQ(NextErrorLine(list, 50, 12), (ErrorLine{30, 1}));
    EXPECT_EQ(PrevErrorLine(list, 50, 12), std::nullopt);
}

TEST(ErrorNavigation, EmptyListGoesNowhere) {
    EXPECT_EQ(NextErrorLine(ErrorLineList(), 50, 0), std::nullopt);
    EXPECT_EQ(PrevErrorLine(ErrorLineList(), 50, 40), std::nullopt);
}

}  // namespace
