#include "logpipeline.h"

#include <algorithm>

#include "numbertext.h"
#include "textutil.h"
#include "workqueue.h"

namespace ts {

bool RunDecodingPass(const LogTable& table, DecodeState& state,
                     const std::function<void(double)>& progress, const std::atomic<bool>* cancel) {
    const int rows = table.rowCount();
    if (rows < 2) return true;
    DecodingPass pass(state);
    pass.start(table);
    for (int r = 1; r < rows; ++r) {
        pass.row(table, r, r);
        if ((r & 0x3FFF) == 0) {
            if (cancel && cancel->load(std::memory_order_relaxed)) return false;
            if (progress) progress(static_cast<double>(r) / rows);
        }
    }
    return true;
}

void DecodingPass::start(const LogTable& table) {
    faultColumns_.clear();
    names_.clear();
    for (int c = 1; c < table.columnCount(); ++c) {
        const std::string_view name = table.cell(c, 0);
        const Rule rule = RuleForColumn(name);
        if (RuleRecordsFaults(rule)) {
            faultColumns_.push_back({c, rule, static_cast<uint32_t>(names_.size()),
                                     static_cast<uint32_t>(name.size())});
            names_ += name;
        } else if (table.rowCount() > 1) {
            ParseValueInto(rule, Trim(table.cell(c, 1)), state_.errorCodes, cell_);
            state_.add(cell_, name, 1, c);
        }
    }
}

void DecodingPass::row(const LogTable& table, int r, int number) {
    for (const FaultColumn& f : faultColumns_) {
        ParseValueInto(f.rule, Trim(table.cell(f.column, r)), state_.errorCodes, cell_);
        state_.add(cell_, std::string_view(names_).substr(f.nameAt, f.nameSize), number, f.column);
    }
}

namespace {

// The check's judging on a thread of its own, behind the summary, in row order: the check's
// cells of each run of rows (FlightCheckPass::readCells) and what the summary found in each
// row. The thread that runs the summary only copies those facts, and hands them on in blocks
// of many runs, so that the judging thread is woken seldom.
class CheckBehindSummary {
  public:
    explicit CheckBehindSummary(FlightCheckPass& checks)
        : judged_([&checks](Block& b) { b.judge(checks); }, 1, kBlocksAhead) {
        block_.facts.reserve(2 * kBlockRows);
    }

    // The next run of rows, from row `number` of the log on, with their cells: taken, `cells`
    // gets an empty string of this one's.
    void begin(int number, std::string& cells) {
        if (block_.facts.empty()) block_.number = number;
        if (block_.runs == block_.cells.size()) block_.cells.emplace_back();
        std::swap(block_.cells[block_.runs++], cells);
        cells.clear();
    }
    // Its rows, in order, once the summary took each.
    void row(const FlightSummaryPass::RowFacts& facts) { block_.facts.push_back(facts); }
    void end() {
        if (block_.facts.size() >= kBlockRows) handOn();
    }
    // Every row judged.
    void finish() {
        if (!block_.facts.empty()) handOn();
        while (!judged_.empty()) takeFront();
    }

  private:
    static constexpr size_t kBlockRows = 8192;
    static constexpr size_t kBlocksAhead = 2;
    struct Block {
        int number = 0;
        std::vector<std::string> cells;  // a string a run; the first `runs` hold this block's
        size_t runs = 0;
        std::vector<FlightSummaryPass::RowFacts> facts;

        void judge(FlightCheckPass& checks) const {
            const size_t size = FlightCheckPass::kCellBytes;
            size_t row = 0;
            for (size_t run = 0; run < runs; ++run)
                for (size_t at = 0; at + size <= cells[run].size() && row < facts.size();
                     at += size, ++row)
                    checks.row(facts[row], number + static_cast<int>(row),
                               std::string_view(cells[run]).substr(at, size));
        }
    };
    void handOn() {
        while (judged_.full()) takeFront();
        judged_.push(std::move(block_));
        block_ = Block();
        if (!spare_.empty()) {
            block_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            block_.facts.reserve(2 * kBlockRows);  // a block and the run that ends it
        }
    }
    void takeFront() {
        Block& b = judged_.front();
        b.runs = 0;
        b.facts.clear();
        spare_.push_back(std::move(b));
        judged_.pop();
    }

    Block block_;
    std::vector<Block> spare_;
    OrderedWork<Block> judged_;
};

// The summary and the check over rows 1.. of a whole table. The check's cells are read in
// blocks of rows on the work queue's threads, and judged behind the summary.
void SummarizeTable(const LogTable& table, FlightSummaryPass& summary, FlightCheckPass* checks) {
    constexpr int kBlockRows = 1024;
    summary.start(table);
    const int rows = table.rowCount();
    if (!checks || rows <= 1 + kBlockRows) {
        if (checks) checks->start(table);
        for (int r = 1; r < rows; ++r) {
            summary.row(table, r, r);
            if (checks) checks->row(table, r, r, summary);
        }
        return;
    }
    checks->start(table);
    struct Block {
        int from = 0, to = 0;
        std::string cells;
    };
    // A few threads read ahead of the summary faster than it takes the rows, though the
    // machine be busy; more would only take cores from the decoding pass beside it.
    OrderedWork<Block> read(
        [&](Block& b) { FlightCheckPass::readCells(table, table, b.from, b.to, b.cells); }, 4);
    CheckBehindSummary behind(*checks);
    std::vector<std::string> spare;
    const auto summarizeFront = [&] {
        Block& b = read.front();
        behind.begin(b.from, b.cells);
        for (int r = b.from; r < b.to; ++r) {
            summary.row(table, r, r);
            behind.row(summary.lastRow());
        }
        behind.end();
        spare.push_back(std::move(b.cells));
        read.pop();
    };
    for (int from = 1; from < rows; from += kBlockRows) {
        while (read.full()) summarizeFront();
        Block b{from, std::min(from + kBlockRows, rows), {}};
        if (!spare.empty()) {
            b.cells = std::move(spare.back());
            spare.pop_back();
        }
        read.push(std::move(b));
    }
    while (!read.empty()) summarizeFront();
    behind.finish();
}

}  // namespace

std::string ErrorSummaryLine(int errorCount) {
    return errorCount == 0 ? std::string("No errors found !")
                           : IntToText(errorCount) + " errors found !";
}

LoadedLog RunLoadPipeline(const std::string& path, const PipelineOptions& options,
                          std::vector<ColumnStatistic> previousStatistics,
                          const PipelineProgress& progress) {
    LoadedLog log;
    log.statistics = std::move(previousStatistics);
    auto report = [&](PipelineStage stage, double fraction) {
        if (progress) progress(stage, fraction);
    };
    const auto cancelled = [&] {
        if (!options.cancel || !options.cancel->load(std::memory_order_relaxed)) return false;
        log.load = LoadResult{};
        log.load.status = LoadStatus::Cancelled;
        log.load.error = path + ": the load was cancelled";
        return true;
    };
    LoadOptions loadOptions = options.load;
    ChecksumOptions checksumOptions = options.checksum;
    if (options.cancel) loadOptions.cancel = checksumOptions.cancel = options.cancel;

    // The checksum test runs over the bytes the load reads; only a load that could not read
    // the file in one stream leaves it to read the file again. Its result is still taken
    // last, after everything else.
    ChecksumStream checksum(checksumOptions);
    loadOptions.checksum = checksum.enabled() ? &checksum : nullptr;
    DecodeState state;
    state.errorCodes = options.errorCodes;
    state.errorLines = &log.errorLines;
    FaultTally faults;
    const bool summarize = options.summary || options.checks;
    if (summarize) state.faults = &faults;
    std::vector<ColumnStatistic> statistics = log.statistics;
    FlightSummaryPass summary;
    FlightCheckPass checks(options.checks ? *options.checks : CheckSettings());
    // Rows not kept go through every stage as they are read. A load that gives up its stream
    // keeps every row after all, and starts them again on the table.
    DecodeState passedState = state;
    ErrorLineList passedLines;
    FaultTally passedFaults;
    passedState.errorLines = &passedLines;
    if (summarize) passedState.faults = &passedFaults;
    std::vector<ColumnStatistic> passedStatistics = statistics;
    FlightSummaryPass passedSummary;
    FlightCheckPass passedChecks(options.checks ? *options.checks : CheckSettings());
    DecodingPass pass(passedState);
    int rowNumber = 0;
    // The check's cells are read on the threads that parse the pieces, and judged behind the
    // summary.
    std::optional<CheckBehindSummary> behind;
    if (!options.keepRows && options.checks) {
        behind.emplace(passedChecks);
        loadOptions.prepareRows = [](const LogTable& header, const LogTable& rows,
                                     std::string& prepared) {
            FlightCheckPass::readCells(header, rows, 1, rows.rowCount(), prepared);
        };
    }
    if (!options.keepRows)
        loadOptions.rowsDone = [&](const LogTable& table, int from, int to, std::string& prepared) {
            // The caller's own use of the rows comes after the stages', with the same rows.
            const int handedFrom = from;
            if (from == 0) {
                pass.start(table);
                StartColumnStatistics(table, passedStatistics);
                if (summarize) passedSummary.start(table);
                if (options.checks) passedChecks.start(table);
                from = 1;
            }
            if (behind) {
                // The first rows come without cells, and so does a piece the threads left.
                const size_t bytes = static_cast<size_t>(to - from) * FlightCheckPass::kCellBytes;
                if (prepared.size() != bytes) {
                    prepared.clear();
                    FlightCheckPass::readCells(table, table, from, to, prepared);
                }
                behind->begin(rowNumber + 1, prepared);
            }
            for (int r = from; r < to; ++r) {
                pass.row(table, r, ++rowNumber);
                UpdateColumnStatistics(table, r, rowNumber, passedStatistics);
                if (summarize) passedSummary.row(table, r, rowNumber);
                if (behind) behind->row(passedSummary.lastRow());
            }
            if (behind) behind->end();
            if (options.load.rowsDone) options.load.rowsDone(table, handedFrom, to, prepared);
        };
    log.load = loadLog(path, loadOptions, [&](size_t done, size_t total) {
        report(PipelineStage::Read,
               total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    });
    if (behind) behind->finish();
    if (!log.ok()) return log;

    bool decoded = true;
    report(PipelineStage::Decode, 0);
    if (log.load.rowsHandedOn) {
        state = passedState;
        state.errorLines = &log.errorLines;
        log.errorLines = std::move(passedLines);
        statistics = std::move(passedStatistics);
        faults = std::move(passedFaults);
        summary = std::move(passedSummary);
        checks = std::move(passedChecks);
    } else {
        // The statistics and the summary read the finished table as the decoding pass does:
        // they run beside it.
        WorkQueue statisticsQueue(1);
        statisticsQueue.submit([&] {
            ComputeColumnStatistics(log.load.table, statistics);
            if (summarize)
                SummarizeTable(log.load.table, summary, options.checks ? &checks : nullptr);
        });
        decoded = RunDecodingPass(
            log.load.table, state, [&](double f) { report(PipelineStage::Decode, f); },
            options.cancel);
        statisticsQueue.waitAll();
    }
    if (!decoded || cancelled()) {
        cancelled();
        return log;
    }
    log.errorCount = state.errorCount;
    log.useRawGpsAvailable = state.useRawGpsAvailable;

    report(PipelineStage::Statistics, 0);
    log.statistics = std::move(statistics);
    if (summarize) log.summary = summary.finish(faults, log.load.cutShort);
    if (options.checks)
        log.check = checks.finish(*log.summary, {&log.load.information, state.errorEntries,
                                                 state.warningEntries, log.load.cutShort});

    log.load.information.emplace_back();
    log.load.information.push_back(ErrorSummaryLine(log.errorCount));

    report(PipelineStage::Checksum, 0);
    log.checksum =
        log.load.checksumFed ? checksum.finish() : CheckFileChecksum(path, checksumOptions);
    if (cancelled()) return log;
    // A log cut short lost its file checksum line with its end.
    if (log.load.cutShort) log.checksum.verdict = ChecksumVerdict::None;
    if (log.checksum.ran) log.load.information.push_back(log.checksum.allLine);
    // Where a log cut short ends is the last thing its information says.
    if (log.load.cutShort) {
        std::vector<std::string>& lines = log.load.information;
        const auto it = std::find(lines.begin(), lines.end(), log.load.warnings.back());
        if (it != lines.end()) std::rotate(it, it + 1, lines.end());
    }
    report(PipelineStage::Checksum, 1);
    return log;
}

}  // namespace ts
