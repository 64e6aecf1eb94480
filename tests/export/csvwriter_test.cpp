#include "csvwriter.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ts;

namespace {

std::string sequential(const LogTable& t) {
    std::string s;
    CsvWriter([&](std::string_view part) { s += part; }).writeTable(t, {1, 0});
    return s;
}

// Rows of differing lengths (cells past a row's end read as empty), quotes, separators and
// empty cells.
LogTable mixedTable(int rows, int columns) {
    LogTable t;
    t.setColumnCount(columns);
    t.setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns - r % 3; ++c) {
            const int k = r * 31 + c * 7;
            t.setCell(c, r,
                      k % 11 == 0   ? std::string("a;\"b\";") + std::to_string(k)
                      : k % 13 == 0 ? std::string("say \"") + std::to_string(k) + "\""
                      : k % 5 == 0  ? std::string()
                                    : std::to_string(k));
        }
    return t;
}

}  // namespace

// The text goes out in blocks: whole, in order, and a very wide row in parts, so the writer
// never holds a row as one long text; the same on one thread and on several.
TEST(CsvWriter, WideRowsGoOutInPartsAndWhole) {
    LogTable t;
    const int columns = 300000;
    t.setColumnCount(columns);
    t.setRowCount(3);
    std::string expected;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::string text = r == 1 && c == 7 ? "a;\"b\"" : std::to_string(r * columns + c);
            t.setCell(c, r, text);
            if (c > 0) expected += ';';
            expected += r == 1 && c == 7 ? "\"a;\"\"b\"\"\"" : text;
        }
        expected += "\r\n";
    }
    for (unsigned threads : {0u, 1u, 2u, 4u}) {
        std::string written;
        size_t largest = 0;
        const CsvWriter::Sink sink = [&](std::string_view part) {
            written += part;
            largest = std::max(largest, part.size());
        };
        if (threads == 0)
            CsvWriter(sink).writeRows(t, 0, t.rowCount());
        else
            CsvWriter(sink).writeTable(t, {threads, 0});
        EXPECT_EQ(written, expected) << threads << " threads";
        EXPECT_LT(largest, expected.size() / 3) << threads << " threads";  // less than one row
    }
}

// Block boundaries anywhere in a row or on its end, tables from the header alone to many
// rows: the blocks come out in row order as the one-thread text.
TEST(CsvWriter, ParallelTextEqualsTheSequential) {
    struct Case {
        int rows, columns;
    };
    for (const Case tc : {Case{1, 4}, Case{2, 4}, Case{3, 5}, Case{400, 13}, Case{2, 1}}) {
        const LogTable t = mixedTable(tc.rows, tc.columns);
        const std::string expected = sequential(t);
        const size_t cells =
            static_cast<size_t>(t.rowCount()) * static_cast<size_t>(t.columnCount());
        for (size_t block : {size_t{0}, size_t{1}, size_t{2}, size_t{12}, size_t{13}, size_t{14},
                             size_t{97}, cells, cells + 5}) {
            for (unsigned threads : {1u, 2u, 3u, 8u}) {
                std::string written;
                CsvWriter([&](std::string_view s) {
                    written += s;
                }).writeTable(t, {threads, block});
                EXPECT_EQ(written, expected)
                    << tc.rows << "x" << tc.columns << " block " << block << " threads " << threads;
            }
        }
    }
}

// A failing sink ends the write with its exception, not a hang, and nothing after the
// failure reaches the sink.
TEST(CsvWriter, ParallelFailuresComeBackToTheCaller) {
    const LogTable t = mixedTable(300, 9);
    int parts = 0;
    EXPECT_THROW(CsvWriter([&](std::string_view) {
                     if (++parts == 4) throw std::runtime_error("sink");
                 }).writeTable(t, {3, 20}),
                 std::runtime_error);
    EXPECT_EQ(parts, 4);
}

// The window's "Save" writes a table of many blocks on every core: the file holds the
// one-thread text.
TEST(CsvWriter, SaveWritesTheSequentialText) {
    const LogTable t = mixedTable(20000, 13);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ts_csv_save_" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    ASSERT_EQ(CsvWriter::save(t, path), "");
    std::string saved;
    {  // closed before the remove, which Windows refuses for an open file
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_GT(saved.size(), size_t{1} << 20);
    EXPECT_EQ(saved, sequential(t));
    std::filesystem::remove(path);
}

// A field is quoted when it holds the separator or a line break, which would end the record;
// a quote alone keeps the field as it is.
TEST(CsvWriter, QuotesSeparatorsAndLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"80,25", "80,25"},
        {"123;80", "\"123;80\""},
        {"a\nb", "\"a\nb\""},
        {"a\r\nb", "\"a\r\nb\""},
        {"\r", "\"'\r\""},
        {"say \"x\"", "say \"x\""},
        {"\"\n", "\"\"\"\n\""},
        {"x;\"y\"", "\"x;\"\"y\"\"\""},
        {"", ""},
    };
    for (const auto& [cell, field] : cases) EXPECT_EQ(CsvWriter::quoteField(cell), field) << cell;
}

// A spreadsheet runs a field that begins with "=", "+", "-", "@", a tab or a CR as a formula:
// such a field gets a leading "'", unless it is a number as logs and decoded cells write them.
TEST(CsvWriter, MarksFieldsThatASpreadsheetWouldRun) {
    const std::pair<const char*, const char*> cases[] = {
        {"=HYPERLINK(\"http://evil/x\",\"click\")", "'=HYPERLINK(\"http://evil/x\",\"click\")"},
        {"+cmd|' -C calc'!A0.gpx", "'+cmd|' -C calc'!A0.gpx"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"-1 +cmd|' /C calc'!A0", "'-1 +cmd|' /C calc'!A0"},
        {"-1 m(", "'-1 m("},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"=1;2", "\"'=1;2\""},
        {"-", "'-"},
        {"+", "'+"},
        {"-,", "'-,"},
        {"-e5", "'-e5"},
        {"-1,'L'x", "'-1,'L'x"},
        // Numbers, also with a logged value's flag or a decoded cell's unit.
        {"-5,3", "-5,3"},
        {"-5.3", "-5.3"},
        {"+3", "+3"},
        {"-,5", "-,5"},
        {"-2E+05", "-2E+05"},
        {"-1,'L'", "-1,'L'"},
        {"-2,'-'", "-2,'-'"},
        {"-0,1 m/s", "-0,1 m/s"},
        {"-7,0 \xC2\xB0", "-7,0 \xC2\xB0"},
        {"-5 \xC2\xB0 C", "-5 \xC2\xB0 C"},
        {"-0,10 m   == ", "-0,10 m   == "},
        {"-0,10 m NC: up", "-0,10 m NC: up"},
        {"-1;2", "\"'-1;2\""},
        {"1=2", "1=2"},
        {"a-b", "a-b"},
    };
    for (const auto& [cell, field] : cases) EXPECT_EQ(CsvWriter::quoteField(cell), field) << cell;
    // The logbook's style quotes a quote too, after the mark.
    EXPECT_EQ(CsvWriter::quoteField("=HYPERLINK(\"x\")", kLogbookCsv),
              "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(CsvWriter::quoteField("-5.3", kLogbookCsv), "-5.3");
    EXPECT_EQ(CsvWriter::quoteField("a,b;c", kLogbookCsv), "\"a,b;c\"");
}

// Short cells are looked at a word at a time: a separator, quote or formula sign at any place
// of a cell of any length up to past a word is written as quoteField writes it.
TEST(CsvWriter, EveryCellIsQuotedAsQuoteFieldQuotesIt) {
    std::vector<std::string> texts;
    for (size_t n = 0; n <= 20; ++n) {
        const std::string plain = std::string("0123456789abcdefghijk").substr(0, n);
        texts.push_back(plain);
        for (size_t at = 0; at < n; ++at)
            for (char c : {';', '"', '\0', '\xBB', '\x3A', '\n', '\r', '\t', '=', '-', '+', '@'}) {
                std::string t = plain;
                t[at] = c;
                texts.push_back(t);
            }
    }
    LogTable t;
    const int columns = 7;  // rows of cells at every place in a row
    t.setColumnCount(columns);
    t.setRowCount(static_cast<int>(texts.size() + columns - 1) / columns);
    std::string expected;
    for (size_t i = 0; i < static_cast<size_t>(t.rowCount()) * columns; ++i) {
        const std::string text = i < texts.size() ? texts[i] : std::string();
        t.setCell(static_cast<int>(i % columns), static_cast<int>(i / columns), text);
        expected += CsvWriter::quoteField(text);
        expected += i % columns == columns - 1 ? "\r\n" : ";";
    }
    EXPECT_EQ(sequential(t), expected);
    std::string parallel;
    CsvWriter([&](std::string_view s) { parallel += s; }).writeTable(t, {2, 10});
    EXPECT_EQ(parallel, expected);
}

// Rows written as a load hands them on, in steps of any size, some of them empty: the text
// of the whole table written at once.
TEST(CsvWriter, RowsInStepsGiveTheWholeText) {
    const LogTable t = mixedTable(300, 9);
    for (const std::vector<int>& ends : {std::vector<int>{300}, {1, 3, 3, 150, 299, 300}}) {
        std::string written;
        CsvWriter stream([&](std::string_view s) { written += s; });
        int from = 0;
        for (int to : ends) {
            stream.writeRows(t, from, to);
            from = to;
        }
        EXPECT_EQ(written, sequential(t)) << ends.size();
    }
}

// Rows prepared apart from their numbers, as the parsing threads do, and written once
// numbered: the text of the whole table, for tables of one column to many.
TEST(CsvWriter, PreparedRowsGiveTheWholeText) {
    for (int columns : {1, 2, 9}) {
        LogTable t = mixedTable(200, columns);
        for (int r = 1; r < t.rowCount(); ++r) t.setCell(0, r, "");
        std::string written;
        CsvWriter stream([&](std::string_view s) { written += s; });
        std::string prepared;
        stream.prepareRows(t, t, prepared);
        t.numberRows(1, 1);
        stream.writeRows(t, 0, 1);
        stream.writeRows(t, 1, t.rowCount(), prepared);
        EXPECT_EQ(written, sequential(t)) << columns;
    }
}
