#include "decodedcsv.h"

#include <memory>
#include <vector>

#include "textutil.h"

namespace ts {

namespace {

// Up to this many columns a block keeps the last value of each; wider tables decode every
// cell afresh rather than hold a memory that grows with their width.
constexpr int kRememberedColumns = 4096;

// One block's decoding: ParseValue keeps no state between cells beyond what it counts and
// records, so a block needs nothing from the blocks before it.
struct BlockDecoder {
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

// Cell texts are a few bytes: a plain loop beats a call to memcmp.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

void WriteDecodedCsv(const LogTable& table, DecodeState& state, const CsvWriter::Sink& out,
                     CsvThreads threads) {
    const int columns = table.columnCount();
    std::vector<Rule> rules(static_cast<size_t>(columns));
    std::vector<std::string_view> names(rules.size());
    std::vector<char> remembered(rules.size());
    for (int c = 0; c < columns; ++c) {
        names[c] = table.cell(c, 0);
        rules[c] = RuleForColumn(names[c]);
        remembered[c] =
            columns <= kRememberedColumns && rules[c] != Rule::None && !RuleRecordsFaults(rules[c]);
    }
    const auto makeCells = [&]() -> CsvWriter::BlockCells {
        auto d = std::make_shared<BlockDecoder>();
        d->state.errorCodes = state.errorCodes;
        if (state.errorLines) d->state.errorLines = &d->lines;
        if (columns <= kRememberedColumns) d->last.resize(static_cast<size_t>(columns));
        CsvWriter::BlockCells cells;
        cells.text = [&, d](int c, int r, std::string_view stored) {
            if (r == 0 || c == 0) return stored;
            // ParseValue shows such a cell trimmed and changes nothing else ("ele_raw" has a
            // rule of its own).
            if (rules[c] == Rule::None) return Trim(stored);
            const std::string_view text = Trim(stored);
            if (remembered[c]) {
                // The first cell of a column in every block is decoded, so the raw-GPS flag
                // is set as often as it needs to be.
                BlockDecoder::Last& last = d->last[c];
                if (!last.valid || !sameText(last.text, text)) {
                    ParseValueInto(rules[c], names[c], text, r, c, d->state, last.decoded);
                    last.text.assign(text);
                    last.valid = true;
                }
                return std::string_view(last.decoded.text);
            }
            ParseValueInto(rules[c], names[c], text, r, c, d->state, d->cell);
            return std::string_view(d->cell.text);
        };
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

}  // namespace ts
