#pragma once
// The flight check: deterministic checks of a log, each with a verdict, a one-line finding in
// a pilot's words, the value it judged and the thresholds it judged it by. Fed row by row
// beside the flight summary (its take-off and landing rule says which points fly), so a log
// of any size is checked in flat memory. Point numbers are table rows; 0: none.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flightsummary.h"
#include "logtable.h"

namespace ts {

class IniFile;

inline constexpr const char* kCheckFileName = "checks.ini";

enum class CheckVerdict { None, Pass, Info, Warn, Fail };  // in rising order of concern
const char* CheckVerdictName(CheckVerdict v);              // "none", "pass", "info", "warn", "fail"
// The overall verdict's words: "Passed", "Check before the next flight", "Do not fly until
// checked"; the worst of the checks' verdicts, `none` and `info` count as passed.
const char* OverallVerdictText(CheckVerdict worst);
// The same as a word for the tool's outputs: "fail", "warn", else "pass" (a check without a
// threshold or without its columns does not hold a flight back).
const char* OverallVerdictName(CheckVerdict worst);

struct CheckThresholds {
    std::optional<double> warn, fail;
    bool operator==(const CheckThresholds&) const = default;
};

// One row of the table of checks: what it is called and how it judges.
struct CheckDefinition {
    const char* id;
    const char* title;
    const char* unit;
    CheckThresholds defaults;
};
const std::vector<CheckDefinition>& CheckDefinitions();

// A figure followed across the flights of one airframe (the logbook's trends), named by the
// check it comes from. Flagged when its latest flights lie beyond `limit` from its baseline,
// in the direction `worse`; a `relative` limit is in % of the baseline.
struct TrendDefinition {
    enum class Worse { Higher, Lower, EitherWay };
    const char* id;
    const char* unit;
    double limit;
    Worse worse;
    bool relative;
};
const std::vector<TrendDefinition>& TrendDefinitions();

// The thresholds of every check, in CheckDefinitions()'s order: the defaults, overridden by
// the sections of a checks.ini.
class CheckSettings {
  public:
    CheckSettings();
    // Each section named by a check's id may set `warn` and `fail` (decimal point or comma),
    // each "trend." and a trend's id its `limit`; what a file leaves out keeps its value. The
    // keys that are no number are named in `leftOut` ("[gps.jumps] warn=many"), one after
    // another, and keep their value too.
    void apply(const IniFile& file, std::string* leftOut = nullptr);
    // The defaults, then every checks.ini of the data folders, the first folder's last (it
    // wins, as a data file found first does), then `thresholdsFile` when not empty. What a
    // file gets wrong goes to `messages`, a line each.
    static CheckSettings load(const std::string& thresholdsFile = {},
                              std::string* messages = nullptr);
    const CheckThresholds& of(size_t check) const { return thresholds_[check]; }
    // The limit of TrendDefinitions()[trend].
    double trendLimit(size_t trend) const { return trendLimits_[trend]; }

  private:
    std::vector<CheckThresholds> thresholds_;
    std::vector<double> trendLimits_;
};

struct CheckResult {
    std::string id, title;
    CheckVerdict verdict = CheckVerdict::None;
    std::string finding;
    std::optional<double> value;
    std::string unit;
    CheckThresholds thresholds;
    int point = 0;            // the worst point
    int first = 0, last = 0;  // the stretch the check looked at or found
    // The name of the column it judged (the worst motor's, the first fault's), as the table
    // names it; empty: none.
    std::string column;
    bool operator==(const CheckResult&) const = default;
};

// A running motor's mean current in flight and how far it lies from the mean of the other
// running motors, in % (above 0: it draws more): motors.balance's figures motor by motor.
struct MotorDraw {
    int motor = 0;  // 1..
    double amps = 0;
    double balance = 0;
    bool operator==(const MotorDraw&) const = default;
};

struct FlightCheck {
    std::vector<CheckResult> checks;  // in CheckDefinitions()'s order
    std::vector<MotorDraw> motors;    // the running motors, when two or more ran
    CheckVerdict worst() const;
};

// What the load found beyond the rows.
struct CheckLogFacts {
    const std::vector<std::string>* information = nullptr;  // the metadata lines
    int errorEntries = 0, warningEntries = 0;  // of the error line list, by the cells' flags
    bool cutShort = false;
};

class FlightCheckPass {
  public:
    explicit FlightCheckPass(CheckSettings settings = {});
    ~FlightCheckPass();
    FlightCheckPass(FlightCheckPass&&) noexcept;
    FlightCheckPass& operator=(FlightCheckPass&&) noexcept;

    // Row 0 of `table` names the columns.
    void start(const LogTable& table);
    // Row `r` of `table`, row `number` of the log, after `summary` took the same row.
    void row(const LogTable& table, int r, int number, const FlightSummaryPass& summary);

    // The same in two steps that need not run on one thread. The cells of rows [from, to) of
    // `rows` that the check reads, as numbers and the time of day, appended to `out`
    // (kCellBytes a row; row 0 of `header` names the columns): it touches no pass, so it runs
    // on any thread, ahead of the pass (a load reads them on the threads that parse its
    // pieces).
    static void readCells(const LogTable& header, const LogTable& rows, int from, int to,
                          std::string& out);
    static constexpr size_t kCellBytes = 256;
    // Then row `number` from its `cells` and what the summary found in it (lastRow()), the
    // rows in order: no table needed, the summary may be rows ahead.
    void row(const FlightSummaryPass::RowFacts& facts, int number, std::string_view cells);
    FlightCheck finish(const FlightSummary& summary, const CheckLogFacts& facts) const;

    struct RowCells;  // what readCells keeps of a row

  private:
    struct State;
    void judge(const FlightSummaryPass::RowFacts& facts, int number, const RowCells& cells);
    CheckSettings settings_;
    std::unique_ptr<State> s_;
};

// The pass beside a summary over rows 1.. of a whole table.
FlightCheck CheckFlight(const LogTable& table, const CheckLogFacts& facts,
                        const CheckSettings& settings = {});

}  // namespace ts
