#pragma once
// The headless stages of opening a log, in order: read and build the table, decode every
// cell once (error lines, error count), column statistics, the error summary line, and the
// checksum test. The GUI runs this on a worker thread and its own stages (charts, map,
// title, jump to the first error) on the GUI thread afterwards, in the same order.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checksumtest.h"
#include "columnstatistics.h"
#include "errorlinelist.h"
#include "flightcheck.h"
#include "flightsummary.h"
#include "logloader.h"
#include "valuedecoder.h"

namespace ts {

class ErrorCodeTexts;

struct PipelineOptions {
    LoadOptions load;
    ChecksumOptions checksum;
    const ErrorCodeTexts* errorCodes = nullptr;  // null: codes show as bare numbers
    // Set by another thread: every stage stops soon and the load ends as Cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // false: the rows go through the decoding pass and the statistics as they are read and
    // are not kept (see LoadOptions::rowsDone), for a caller that needs only the results;
    // the table then holds the first rows only. A LoadOptions::rowsDone of `load` is then
    // called too, after the stages, with the same rows.
    bool keepRows = true;
    // true: the flight summary is computed too, beside the decoding pass.
    bool summary = false;
    // Not null: the flight check too, by these thresholds, beside the summary (which it
    // brings along).
    const CheckSettings* checks = nullptr;
};

enum class PipelineStage { Read, Decode, Statistics, Checksum };
// Stage and fraction done (0..1) of that stage; called on the loading thread.
using PipelineProgress = std::function<void(PipelineStage stage, double fraction)>;

struct LoadedLog {
    LoadResult load;  // table, firmware text, information lines (summary and "All:" included)
    ErrorLineList errorLines;
    int errorCount = 0;
    bool useRawGpsAvailable = false;
    // Carried in from the previous load: rows of a statistic stay until its column gives values.
    std::vector<ColumnStatistic> statistics;
    ChecksumResult checksum;
    std::optional<FlightSummary> summary;  // when PipelineOptions::summary asked for it
    std::optional<FlightCheck> check;      // when PipelineOptions::checks asked for it

    bool ok() const { return load.status == LoadStatus::Ok; }
};

// The decoding pass alone: every cell of rows 1.. and columns 1.. (spare column included),
// trimmed, through ParseValue, what it finds added up in `state`. False when `cancel` stopped
// it.
bool RunDecodingPass(const LogTable& table, DecodeState& state,
                     const std::function<void(double)>& progress = {},
                     const std::atomic<bool>* cancel = nullptr);

// The same a row at a time, for rows that need not stay in one table: the header row and
// row 1 first, then the log's rows 1, 2, ... in order.
class DecodingPass {
  public:
    explicit DecodingPass(DecodeState& state) : state_(state) {}
    // Rows 0 and 1 of `table`: the rule of each column; a column whose rule records no fault
    // is decoded here, once.
    void start(const LogTable& table);
    // Row `r` of `table`, which is row `number` of the log.
    void row(const LogTable& table, int r, int number);

  private:
    // Only the error lines, the count and the raw-altitude option come out of the pass, so
    // only columns whose rule can record a fault are decoded row by row; every column is
    // decoded once so that nothing a rule does on the way is lost.
    struct FaultColumn {
        int column;
        Rule rule;
        uint32_t nameAt, nameSize;  // in names_: the rows may come without the header
    };
    DecodeState& state_;
    std::vector<FaultColumn> faultColumns_;
    std::string names_;
    DecodedCell cell_;  // one text buffer for the whole pass
};

// The error summary line: "N errors found !" or "No errors found !".
std::string ErrorSummaryLine(int errorCount);

// `previousStatistics`: the statistics of the last load (their rows survive, see above).
LoadedLog RunLoadPipeline(const std::string& path, const PipelineOptions& options,
                          std::vector<ColumnStatistic> previousStatistics = {},
                          const PipelineProgress& progress = {});

}  // namespace ts
