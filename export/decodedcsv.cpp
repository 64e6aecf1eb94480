#include "decodedcsv.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "textutil.h"

namespace ts {

namespace {

// Up to this many columns a block keeps the last value of each; wider tables decode every
// cell afresh rather than hold a memory that grows with their width.
constexpr int kRememberedColumns = 4096;

// The rule of every column, from the header row.
struct DecodedColumns {
    explicit DecodedColumns(const LogTable& header) {
        const int columns = header.columnCount();
        rules.resize(static_cast<size_t>(columns));
        names.resize(rules.size());
        remembered.resize(rules.size());
        for (int c = 0; c < columns; ++c) {
            names[c] = header.cell(c, 0);
            rules[c] = RuleForColumn(names[c]);
            remembered[c] = columns <= kRememberedColumns && rules[c] != Rule::None &&
                            !RuleRecordsFaults(rules[c]);
        }
    }
    std::vector<Rule> rules;
    std::vector<std::string_view> names;  // in the header's table
    std::vector<char> remembered;
};

// Cell texts are a few bytes: a plain loop beats a call to memcmp.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// One block's decoding: ParseValue keeps no state between cells beyond what it counts and
// records, so a block needs nothing from the blocks before it.
struct BlockDecoder {
    BlockDecoder(const DecodedColumns& columns, const DecodeState& from) : columns(columns) {
        state.errorCodes = from.errorCodes;
        if (from.errorLines) state.errorLines = &lines;
        if (columns.rules.size() <= static_cast<size_t>(kRememberedColumns))
            last.resize(columns.rules.size());
    }

    // The text written for a cell.
    std::string_view text(int c, int r, std::string_view stored) {
        if (r == 0 || c == 0) return stored;
        // ParseValue shows such a cell trimmed and changes nothing else ("ele_raw" has a
        // rule of its own).
        const Rule rule = columns.rules[c];
        if (rule == Rule::None) return Trim(stored);
        const std::string_view trimmed = Trim(stored);
        if (columns.remembered[c]) {
            // The first cell of a column in every block is decoded, so the raw-GPS flag
            // is set as often as it needs to be.
            Last& l = last[c];
            if (!l.valid || !sameText(l.text, trimmed)) {
                ParseValueInto(rule, columns.names[c], trimmed, r, c, state, l.decoded);
                l.text.assign(trimmed);
                l.valid = true;
            }
            return l.decoded.text;
        }
        ParseValueInto(rule, columns.names[c], trimmed, r, c, state, cell);
        return cell.text;
    }

    const DecodedColumns& columns;
    DecodeState state;
    ErrorLineList lines;
    DecodedCell cell;  // one text buffer for the cells decoded afresh
    // A rule that cannot record or count a fault turns a text always into the same display
    // text, so a value that repeats the one above it (a constant column, an idle motor) is
    // not decoded again.
    struct Last {
        std::string text;
        DecodedCell decoded;
        bool valid = false;
    };
    std::vector<Last> last;
};

}  // namespace

void WriteDecodedCsv(const LogTable& table, DecodeState& state, const CsvWriter::Sink& out,
                     CsvThreads threads) {
    const DecodedColumns columns(table);
    const auto makeCells = [&]() -> CsvWriter::BlockCells {
        auto d = std::make_shared<BlockDecoder>(columns, state);
        CsvWriter::BlockCells cells;
        cells.text = [d](int c, int r, std::string_view stored) { return d->text(c, r, stored); };
        cells.done = [&state, d] {
            state.errorCount += d->state.errorCount;
            state.useRawGpsAvailable = state.useRawGpsAvailable || d->state.useRawGpsAvailable;
            if (state.errorLines)
                for (const ErrorLine& e : d->lines.walkOrder())
                    state.errorLines->add(e.row, e.column);
        };
        return cells;
    };
    CsvWriter::writeParallel(table, out, makeCells, threads);
}

CsvRowsText DecodedRowsText(const ErrorCodeTexts* errorCodes) {
    CsvRowsText text;
    // The rows of a piece are one block: the same text, whatever the rows' numbers.
    text.prepare = [errorCodes](const LogTable& header, const LogTable& rows,
                                std::string& prepared) {
        const DecodedColumns columns(header);
        DecodeState state;
        state.errorCodes = errorCodes;
        BlockDecoder d(columns, state);
        const int count = std::min(rows.columnCount(), header.columnCount());
        for (int r = 1; r < rows.rowCount(); ++r) {
            const size_t lengthAt = CsvRowStream::beginPrepared(prepared);
            for (int c = 1; c < count; ++c) {
                prepared += ';';
                CsvWriter::appendField(prepared, d.text(c, r, rows.cell(c, r)));
            }
            prepared += "\r\n";
            CsvRowStream::endPrepared(prepared, lengthAt);
        }
    };
    text.whole = [errorCodes](const LogTable& table, const CsvWriter::Sink& out) {
        DecodeState state;
        state.errorCodes = errorCodes;
        WriteDecodedCsv(table, state, out);
    };
    return text;
}

}  // namespace ts
