#pragma once
// What every trackscope2-cli subcommand shares: argument parsing and the headless load.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "errorcodetexts.h"
#include "logpipeline.h"
#include "workqueue.h"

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

// The options a command takes: those followed by a value, and switches.
struct CommandOptions {
    std::vector<std::string> valued;
    std::vector<std::string> switches;
};

// `raw` starts with the command's name.
Args parseArgs(const std::vector<std::string>& raw, const CommandOptions& options);

// What the tool's own commands work with.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    ErrorCodeTexts errorCodes;  // read by LoadErrorCodes
};

// The one LOG argument of a subcommand.
const std::string& logArg(const Args& a);

// Refuses an empty -o and an -o that names the log itself, before anything is read.
const Args& checkedOutput(const Args& a);

// The chart definition file: --ini FILE, else CHARTS.INI of the first data folder that has one,
// else empty. Throws UsageError for an --ini that is not a file.
std::string ChartFileArg(const Args& a);

// --errorcodes FILE, else errorcodes.txt of the data folders, into the context. Throws
// UsageError for an --errorcodes that is not a file.
void LoadErrorCodes(const Args& a, CommandContext& context);

// --seed N of the checksum test; 0 without one.
uint16_t SeedArg(const Args& a);

// The headless load as the window does it, with the context's error codes and --seed.
PipelineOptions CommandPipelineOptions(const Args& a, CommandContext& context);

// What a load says about a log on its way, one line each: its error (false) or the line of a
// log cut short, which still loads. Every command reports its load through this.
bool ReportLoad(const LoadResult& r, const std::string& path, std::ostream& err);
// The same for the whole pipeline, and the line of a checksum test that could not run.
bool ReportLoad(const LoadedLog& log, const std::string& path, std::ostream& err);

// Many logs: a log to a core, each read streamed (rows not kept) by one thread beside its
// reading, so the cores stay busy with whole logs. `take` keeps what a log gave, on its worker;
// `write` gets it, or none for a log that could not be read, in the order of `logs`, after
// what the log's load said has gone to `err`.
template <class Result>
void ForEachLoadedLog(const std::vector<std::string>& logs, PipelineOptions options,
                      const std::function<std::optional<Result>(LoadedLog&)>& take,
                      const std::function<void(const std::string&, std::optional<Result>&)>& write,
                      std::ostream& err) {
    options.keepRows = false;
    options.load.threads = 1;
    struct Job {
        std::string path;
        std::optional<Result> result;
        std::string messages;  // what the load said on standard error
    };
    OrderedWork<Job> jobs([&](Job& job) {
        std::ostringstream said;
        LoadedLog log = RunLoadPipeline(job.path, options);
        if (ReportLoad(log, job.path, said)) job.result = take(log);
        job.messages = said.str();
    });
    const auto next = [&] {
        Job& job = jobs.front();
        err << job.messages;
        write(job.path, job.result);
        jobs.pop();
    };
    for (const std::string& path : logs) {
        if (jobs.full()) next();
        jobs.push(Job{path, {}, {}});
    }
    while (!jobs.empty()) next();
}

}  // namespace ts
