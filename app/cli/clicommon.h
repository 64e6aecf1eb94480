#pragma once
// What every trackscope2-cli subcommand shares: argument parsing and the headless load.
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "logpipeline.h"

namespace ts {

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--verify" -> "" for switches
    bool has(const std::string& o) const { return options.count(o) > 0; }
    std::string get(const std::string& o) const {
        auto it = options.find(o);
        return it == options.end() ? std::string() : it->second;
    }
};

// Thrown for wrong usage; the tool prints it with the usage text and exits with 2.
struct UsageError {
    std::string text;
};

Args parseArgs(const std::vector<std::string>& raw, const std::vector<std::string>& valued,
               const std::vector<std::string>& switches);

// The one LOG argument of a subcommand.
const std::string& logArg(const Args& a);

// Refuses an empty -o and an -o that names the log itself, before anything is read.
const Args& checkedOutput(const Args& a);

// The chart definition file: --ini FILE, else CHARTS.INI of the first data folder that has one,
// else empty. Throws UsageError for an --ini that is not a file.
std::string ChartFileArg(const Args& a);

// What a load says about a log on its way, one line each: its error (false) or the line of a
// log cut short, which still loads. Every command reports its load through this.
bool ReportLoad(const LoadResult& r, const std::string& path, std::ostream& err);

// The whole headless load, as the window does it; prints the error line when it fails, and
// the load's warnings (points placed by name, a log cut short), which still loads.
std::optional<LoadedLog> LoadLogOrReport(const std::string& path, const PipelineOptions& options,
                                         std::ostream& err);

}  // namespace ts
