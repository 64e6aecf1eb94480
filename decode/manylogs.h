#pragma once
// Many logs read through the headless pipeline, a log to a core, and what each load says on
// its way: one loop for the tool's commands over many logs and for the logbook's scan.
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "logpipeline.h"
#include "workqueue.h"

namespace ts {

// What a load says about a log on its way, one line each: its error (false) or the line of a
// log cut short, which still loads.
bool ReportLoad(const LoadResult& r, const std::string& path, std::ostream& err);
// The same for the whole pipeline, and the line of a checksum test that could not run.
bool ReportLoad(const LoadedLog& log, const std::string& path, std::ostream& err);

// Many logs: a log to a core, each read streamed (rows not kept) by one thread beside its
// reading, so the cores stay busy with whole logs. `take` keeps what a log gave, on its worker;
// `write` gets it, or none for a log that could not be read, in the order of `logs`, after
// what the log's load said has gone to `err`. Once options.cancel is set no further log is
// started; those under way end as cancelled loads (none).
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
        if (options.cancel && options.cancel->load()) break;
        if (jobs.full()) next();
        jobs.push(Job{path, {}, {}});
    }
    while (!jobs.empty()) next();
}

}  // namespace ts
