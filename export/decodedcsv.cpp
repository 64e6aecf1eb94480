#include "decodedcsv.h"

#include <memory>
#include <vector>

#include "textutil.h"

namespace ts {

namespace {

// One block's decoding: ParseValue keeps no state between cells beyond what it counts and
// records, so a block needs nothing from the blocks before it.
struct BlockDecoder {
    DecodeState state;
    ErrorLineList lines;
    DecodedCell cell;  // one text buffer for every cell of the block
};

}  // namespace

void WriteDecodedCsv(const LogTable& table, DecodeState& state, const CsvWriter::Sink& out,
                     CsvThreads threads) {
    std::vector<Rule> rules(static_cast<size_t>(table.columnCount()));
    std::vector<std::string_view> names(rules.size());
    for (int c = 0; c < table.columnCount(); ++c) {
        names[c] = table.cell(c, 0);
        rules[c] = RuleForColumn(names[c]);
    }
    const auto makeCells = [&]() -> CsvWriter::BlockCells {
        auto d = std::make_shared<BlockDecoder>();
        d->state.errorCodes = state.errorCodes;
        if (state.errorLines) d->state.errorLines = &d->lines;
        CsvWriter::BlockCells cells;
        cells.text = [&, d](int c, int r, std::string_view stored) {
            if (r == 0 || c == 0) return stored;
            // ParseValue shows such a cell trimmed and changes nothing else ("ele_raw" has a
            // rule of its own).
            if (rules[c] == Rule::None) return Trim(stored);
            ParseValueInto(rules[c], names[c], Trim(stored), r, c, d->state, d->cell);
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
