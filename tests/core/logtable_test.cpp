#include "logtable.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ts;

TEST(LogTable, EmptyTableHasHeaderRowAndTenColumns) {
    LogTable t;
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.columnCount(), 10);
    EXPECT_EQ(t.findColumn("Lat"), -1);
    EXPECT_EQ(t.cell(3, 0), "");
    EXPECT_EQ(t.cell(50, 50), "");
}

TEST(LogTable, ResetForgetsEarlierText) {
    LogTable t;
    t.setColumnCount(30);
    t.setRowCount(5);
    t.setCell(2, 0, "Voltage");
    t.setCell(2, 4, "16,2");
    t.reset();
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.columnCount(), 10);
    t.setRowCount(5);
    EXPECT_EQ(t.cell(2, 4), "");
    EXPECT_EQ(t.cell(2, 0), "");
}

TEST(LogTable, GrowingKeepsCellsAndNewCellsAreEmpty) {
    LogTable t;
    t.setRowCount(100);
    for (int r = 0; r < 100; ++r) t.setCell(9, r, std::to_string(r));
    t.setColumnCount(25);  // widening a long table moves every row
    for (int r = 0; r < 100; ++r) {
        ASSERT_EQ(t.cell(9, r), std::to_string(r));
        ASSERT_EQ(t.cell(24, r), "");
    }
    t.setColumnCount(5);
    t.setColumnCount(10);
    EXPECT_EQ(t.cell(9, 50), "");  // shrinking drops the cells it cuts off
    t.setCell(40, 1, "outside");   // beyond the table: dropped
    EXPECT_EQ(t.cell(40, 1), "");
}

TEST(LogTable, FindColumnRangeMatchAndCase) {
    LogTable t;
    t.setCell(1, 0, "Current");
    t.setCell(4, 0, "Current");
    t.setCell(6, 0, "current");
    EXPECT_EQ(t.findColumn("Current"), 1);
    EXPECT_EQ(t.findColumn("Current", 0, -1, LogTable::Match::Last), 4);
    EXPECT_EQ(t.findColumn("Current", 2), 4);
    EXPECT_EQ(t.findColumn("Current", 0, 3, LogTable::Match::Last), 1);
    EXPECT_EQ(t.findColumn("CURRENT"), -1);
    EXPECT_EQ(t.findColumn("CURRENT", 0, -1, LogTable::Match::Last, LogTable::Case::Insensitive),
              6);
    EXPECT_EQ(t.findColumn("Curr"), -1);  // whole text only
}

// Names of every kind of cell (in the cell, in the store, long), a name whose length others
// share, and an empty name, which the cells past the header's end match too.
TEST(LogTable, FindColumnAmongManyColumns) {
    LogTable t;
    t.setColumnCount(300010);
    const std::string longName(40000, 'n');
    for (int c = 1; c < 300000; ++c) t.setCell(c, 0, c % 2 ? "abcdefg" : "ab");
    t.setCell(7, 0, "ab");
    t.setCell(299990, 0, "abcdefh");
    t.setCell(299991, 0, longName);
    t.setCell(299992, 0, "AB");
    t.setCell(299993, 0, "");
    EXPECT_EQ(t.findColumn("abcdefh"), 299990);
    EXPECT_EQ(t.findColumn(longName), 299991);
    EXPECT_EQ(t.findColumn(longName.substr(1)), -1);
    EXPECT_EQ(t.findColumn("ab", 3), 4);
    EXPECT_EQ(t.findColumn("ab", 0, -1, LogTable::Match::Last), 299998);
    EXPECT_EQ(t.findColumn("Ab", 299990, -1, LogTable::Match::First, LogTable::Case::Insensitive),
              299992);
    EXPECT_EQ(t.findColumn("", 1), 299993);
    EXPECT_EQ(t.findColumn("", 0, -1, LogTable::Match::Last), 300009);
    EXPECT_EQ(t.findColumn("x"), -1);
}

// The header and row 1 grow side by side past a million columns, as the first point of a
// wide log makes them, then rows as wide and narrow follow: every cell reads back.
TEST(LogTable, WideRowsKeepTheirCells) {
    constexpr int kColumns = 1200000;
    LogTable t;
    t.setRowCount(2);
    const auto text = [](int c, int r) {
        if (r == 0) return std::string("n").append(std::to_string(c));
        return c % 3 ? std::to_string(c % 100) : std::string("x");
    };
    for (int c = 1; c < kColumns; ++c) {
        t.setColumnCount(c + 1);
        t.setCell(c, 0, text(c, 0));
        t.setCell(c, 1, text(c, 1));
    }
    t.addRow();
    for (int c = 1; c < kColumns; c += 2) t.setCell(c, 2, text(c, 2));
    t.addRow();
    t.setCell(5, 3, "5");
    for (int c = 1; c < kColumns; ++c) {
        ASSERT_EQ(t.cell(c, 0), text(c, 0)) << c;
        ASSERT_EQ(t.cell(c, 1), text(c, 1)) << c;
        ASSERT_EQ(t.cell(c, 2), c % 2 ? text(c, 2) : "") << c;
    }
    EXPECT_EQ(t.cell(5, 3), "5");
    EXPECT_EQ(t.cell(6, 3), "");
    EXPECT_EQ(t.findColumn("n1199999"), 1199999);
}

TEST(LogTable, LongTextsSurvive) {
    LogTable t;
    t.setRowCount(2);
    const std::string longText(100000, 'x');
    t.setCell(1, 1, longText);
    t.setCell(2, 1, "short");
    EXPECT_EQ(t.cell(1, 1), longText);
    EXPECT_EQ(t.cell(2, 1), "short");

    // A long text of the file image stays where it is.
    TextBuffer file(longText.size() + 2);
    std::memcpy(file.data(), ("<" + longText + ">").data(), file.size());
    t.adoptBuffer(std::move(file));
    const std::string_view inFile(t.buffer() + 1, longText.size());
    t.setCellInBuffer(3, 1, inFile);
    EXPECT_EQ(t.cell(3, 1).data(), inFile.data());
    EXPECT_EQ(t.cell(3, 1), longText);
    EXPECT_EQ(t.cell(1, 1), longText);
}

// Short texts live in the cell itself, longer ones elsewhere: every length around that limit
// must read back, overwritten either way, after the row moved and after the table moved.
TEST(LogTable, TextsAroundTheInlineLimit) {
    const std::string texts[] = {"1",     "-2", "3,5", "1234", "12345", std::string("a\0b", 3),
                                 "abcdef"};
    LogTable t;
    t.setRowCount(3);
    for (int i = 0; i < 7; ++i) {
        t.setCell(i, 1, texts[i]);
        t.setCell(i, 2, texts[6 - i]);
        t.setCell(i, 2, texts[i]);  // a text replaced by a longer or a shorter one
    }
    t.setColumnCount(200);
    t.setCell(199, 1, "x");  // the row grows and moves
    const LogTable moved = std::move(t);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(moved.cell(i, 1), texts[i]) << i;
        EXPECT_EQ(moved.cell(i, 2), texts[i]) << i;
    }
    EXPECT_EQ(moved.cell(199, 1), "x");
}

// A table filled over and over keeps its memory: each filling reads exactly as the same
// filling of a new table, with long texts, texts of a block of their own and wide rows, and
// nothing of the filling before shows through.
TEST(LogTable, ClearedForReuseReadsAsNew) {
    const auto fill = [](LogTable& t, int round) {
        t.setColumnCount(40 - round * 7);
        for (int r = 1; r < 400; ++r) {
            t.addRow();
            for (int c = 0; c < t.columnCount() - r % 5; ++c) {
                const int k = r * 13 + c + round * 1000;
                std::string text = k % 97 == 0  ? std::string(70000 + round, 'a' + round)
                                   : k % 7 == 0 ? std::string()
                                   : k % 3 == 0
                                       ? std::to_string(k) + "-long-text-" + std::to_string(round)
                                       : std::to_string(k % 1000);
                t.setCell(c, r, text);
            }
        }
        t.setCell(3, 5, std::string(3u << 20, static_cast<char>('k' + round)));  // a block alone
        t.numberRows(1, 1 + round);
    };
    LogTable reused;
    for (int round = 0; round < 3; ++round) {
        reused.clearForReuse();
        EXPECT_EQ(reused.rowCount(), 1);
        EXPECT_EQ(reused.columnCount(), LogTable::kMinColumns);
        EXPECT_EQ(reused.cell(0, 0), "");
        fill(reused, round);
        LogTable fresh;
        fill(fresh, round);
        ASSERT_EQ(reused.rowCount(), fresh.rowCount());
        ASSERT_EQ(reused.columnCount(), fresh.columnCount());
        for (int r = 0; r < fresh.rowCount(); ++r)
            for (int c = 0; c < fresh.columnCount() + 2; ++c)
                ASSERT_EQ(reused.cell(c, r), fresh.cell(c, r)) << round << " " << r << " " << c;
    }
}
