// `trackscope2-cli report` end to end, as a user runs it: the demo flight (goal: under 2 s)
// and a generated 1,000,000-point log (goal: under 10 s), which is generated once into the
// temporary folder and kept for later runs. The time is the tool's wall time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "childrun.h"
#include "datafiles.h"

namespace fs = std::filesystem;

namespace {

std::string MillionPointLog() {
    static const std::string path = [] {
        const fs::path folder = fs::temp_directory_path() / "trackscope2-report-bench";
        fs::create_directories(folder);
        const std::string log = (folder / "million.gpx").string();
        if (!fs::exists(log)) {
            std::cerr << "generating " << log << "\n";
            const std::string part = log + ".part";
            if (ts::bench::RunChild(
                    {ts::ExecutableDir() + "/ts-genlog", "--points", "1000000", "--out", part})
                    .exitCode == 0)
                fs::rename(part, log);
        }
        return log;
    }();
    return path;
}

void Report(benchmark::State& state, const std::string& log) {
    if (!fs::exists(log)) return state.SkipWithError("no log to report on");
    const std::string out = (fs::temp_directory_path() / "trackscope2-report-bench.pdf").string();
    for (auto _ : state) {
        const ts::bench::ChildRun run = ts::bench::RunChild(
            {ts::ExecutableDir() + "/trackscope2-cli", "report", log, "-o", out});
        if (run.exitCode != 0) return state.SkipWithError("the report failed");
        state.SetIterationTime(run.wall);
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(log)) / 1e6;
}

void BM_ReportDemoFlight(benchmark::State& state) { Report(state, TS_DEMO_LOG); }
void BM_ReportMillionPoints(benchmark::State& state) { Report(state, MillionPointLog()); }

}  // namespace

BENCHMARK(BM_ReportDemoFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportMillionPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
