#include "logpipeline.h"

#include "textutil.h"

namespace ts {

void RunDecodingPass(const LogTable& table, DecodeState& state, const std::function<void(double)>& progress) {
    const int rows = table.rowCount(), columns = table.columnCount();
    // The rule depends on the column name only: choose it once per column.
    std::vector<Rule> rules(static_cast<size_t>(columns));
    for (int c = 1; c < columns; ++c) rules[c] = RuleForColumn(table.cell(c, 0));
    for (int r = 1; r < rows; ++r) {
        for (int c = 1; c < columns; ++c) {
            // Columns no rule names have no side effects ("ele_raw" has a rule of its own).
            if (rules[c] == Rule::None) continue;
            ParseValue(rules[c], table.cell(c, 0), Trim(table.cell(c, r)), r, c, state);
        }
        if (progress && (r & 0x3FFF) == 0) progress(static_cast<double>(r) / rows);
    }
}

std::string ErrorSummaryLine(int errorCount) {
    return errorCount == 0 ? std::string("No errors found !") : IntToText(errorCount) + " errors found !";
}

LoadedLog RunLoadPipeline(const std::string& path, const PipelineOptions& options,
                          std::vector<ColumnStatistic> previousStatistics, const PipelineProgress& progress) {
    LoadedLog log;
    log.statistics = std::move(previousStatistics);
    auto report = [&](PipelineStage stage, double fraction) {
        if (progress) progress(stage, fraction);
    };
    log.load = loadLog(path, options.load, [&](size_t done, size_t total) {
        report(PipelineStage::Read, total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    });
    if (!log.ok()) return log;

    DecodeState state;
    state.errorCodes = options.errorCodes;
    state.errorLines = &log.errorLines;
    report(PipelineStage::Decode, 0);
    RunDecodingPass(log.load.table, state, [&](double f) { report(PipelineStage::Decode, f); });
    log.errorCount = state.errorCount;
    log.useRawGpsAvailable = state.useRawGpsAvailable;

    report(PipelineStage::Statistics, 0);
    ComputeColumnStatistics(log.load.table, log.statistics);

    log.load.information.emplace_back();
    log.load.information.push_back(ErrorSummaryLine(log.errorCount));

    report(PipelineStage::Checksum, 0);
    log.checksum = CheckFileChecksum(path, options.checksum);
    if (log.checksum.ran) log.load.information.push_back(log.checksum.allLine);
    report(PipelineStage::Checksum, 1);
    return log;
}

}  // namespace ts
