#include "logpipeline.h"

#include <future>

#include "textutil.h"

namespace ts {

bool RunDecodingPass(const LogTable& table, DecodeState& state,
                     const std::function<void(double)>& progress, const std::atomic<bool>* cancel) {
    const int rows = table.rowCount(), columns = table.columnCount();
    if (rows < 2) return true;
    // Only the error lines, the count and the raw-altitude option come out of this pass, so
    // only columns whose rule can record a fault are decoded row by row; every column is
    // decoded once so that nothing a rule does on the way is lost.
    struct FaultColumn {
        int column;
        Rule rule;
    };
    std::vector<FaultColumn> faultColumns;
    DecodedCell cell;  // one text buffer for the whole pass
    for (int c = 1; c < columns; ++c) {
        const Rule rule = RuleForColumn(table.cell(c, 0));
        if (RuleRecordsFaults(rule))
            faultColumns.push_back({c, rule});
        else
            ParseValueInto(rule, table.cell(c, 0), Trim(table.cell(c, 1)), 1, c, state, cell);
    }
    for (int r = 1; r < rows; ++r) {
        for (const FaultColumn& f : faultColumns)
            ParseValueInto(f.rule, table.cell(f.column, 0), Trim(table.cell(f.column, r)), r,
                           f.column, state, cell);
        if ((r & 0x3FFF) == 0) {
            if (cancel && cancel->load(std::memory_order_relaxed)) return false;
            if (progress) progress(static_cast<double>(r) / rows);
        }
    }
    return true;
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
    log.load = loadLog(path, loadOptions, [&](size_t done, size_t total) {
        report(PipelineStage::Read,
               total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    });
    if (!log.ok()) return log;

    // The statistics read the finished table as the decoding pass does: they run beside it.
    std::vector<ColumnStatistic> statistics = log.statistics;
    auto statisticsDone = std::async(std::launch::async,
                                     [&] { ComputeColumnStatistics(log.load.table, statistics); });
    DecodeState state;
    state.errorCodes = options.errorCodes;
    state.errorLines = &log.errorLines;
    report(PipelineStage::Decode, 0);
    const bool decoded = RunDecodingPass(
        log.load.table, state, [&](double f) { report(PipelineStage::Decode, f); }, options.cancel);
    statisticsDone.get();
    if (!decoded || cancelled()) {
        cancelled();
        return log;
    }
    log.errorCount = state.errorCount;
    log.useRawGpsAvailable = state.useRawGpsAvailable;

    report(PipelineStage::Statistics, 0);
    log.statistics = std::move(statistics);

    log.load.information.emplace_back();
    log.load.information.push_back(ErrorSummaryLine(log.errorCount));

    report(PipelineStage::Checksum, 0);
    log.checksum =
        log.load.checksumFed ? checksum.finish() : CheckFileChecksum(path, checksumOptions);
    if (cancelled()) return log;
    // A log cut short lost its file checksum line with its end.
    if (!log.load.warning.empty()) log.checksum.verdict = ChecksumVerdict::None;
    if (log.checksum.ran) log.load.information.push_back(log.checksum.allLine);
    report(PipelineStage::Checksum, 1);
    return log;
}

}  // namespace ts
