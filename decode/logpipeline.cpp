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
    if (!options.keepRows)
        loadOptions.rowsDone = [&](const LogTable& table, int from, int to,
                                   std::string_view prepared) {
            // The caller's own use of the rows comes after the stages', with the same rows.
            const int handedFrom = from;
            if (from == 0) {
                pass.start(table);
                StartColumnStatistics(table, passedStatistics);
                if (summarize) passedSummary.start(table);
                if (options.checks) passedChecks.start(table);
                from = 1;
            }
            for (int r = from; r < to; ++r) {
                pass.row(table, r, ++rowNumber);
                UpdateColumnStatistics(table, r, rowNumber, passedStatistics);
                if (summarize) passedSummary.row(table, r, rowNumber);
                if (options.checks) passedChecks.row(table, r, rowNumber, passedSummary);
            }
            if (options.load.rowsDone) options.load.rowsDone(table, handedFrom, to, prepared);
        };
    log.load = loadLog(path, loadOptions, [&](size_t done, size_t total) {
        report(PipelineStage::Read,
               total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    });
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
            if (!summarize) return;
            const LogTable& table = log.load.table;
            summary.start(table);
            if (options.checks) checks.start(table);
            for (int r = 1; r < table.rowCount(); ++r) {
                summary.row(table, r, r);
                if (options.checks) checks.row(table, r, r, summary);
            }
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
