// `trackscope2-cli summary --csv` and `check` over 200 generated logs of 3,000 points each,
// beside `xmllint --noout --stream` run on each of the same files one after the other. The
// logs are generated once into the temporary folder and kept for later runs.
//
// Every iteration runs xmllint over all files, then the command once over all of them, so
// both see the same machine; the iteration time is the command's wall time. The counters
// come from the fastest iteration of each (the machine may be shared): MB/s and seconds per
// 100 MB (MB = 10^6 bytes), wall and CPU.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "childrun.h"
#include "datafiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLogs = 200;
constexpr int kPoints = 3000;

using Run = ts::bench::ChildRun;
Run runMeasured(std::vector<std::string> args) { return ts::bench::RunChild(std::move(args)); }

// Each log has its own random seed, so no two are alike.
const std::vector<std::string>& logs() {
    static const std::vector<std::string> paths = [] {
        const fs::path folder = fs::temp_directory_path() / "trackscope2-summary-bench";
        fs::create_directories(folder);
        std::vector<std::string> p;
        for (int i = 0; i < kLogs; ++i) {
            p.push_back((folder / ("log" + std::to_string(1000 + i) + ".gpx")).string());
            if (fs::exists(p.back())) continue;
            if (i == 0 || !fs::exists(p[i - 1]))
                std::cerr << "generating logs in " << folder << "\n";
            // Written under another name first: a run stopped midway leaves no short log.
            const std::string part = p.back() + ".part";
            if (runMeasured({ts::ExecutableDir() + "/ts-genlog", "--points",
                             std::to_string(kPoints), "--random", std::to_string(i + 1), "--out",
                             part})
                    .exitCode == 0)
                fs::rename(part, p.back());
        }
        return p;
    }();
    return paths;
}

// `command` (its arguments after the tool) over every log, beside xmllint.
void CommandBesideXmllint(benchmark::State& state, const std::vector<std::string>& arguments) {
    double bytes = 0;
    for (const std::string& log : logs()) {
        if (!fs::exists(log)) return state.SkipWithError("ts-genlog failed");
        bytes += static_cast<double>(fs::file_size(log));
    }
    std::vector<std::string> command = {ts::ExecutableDir() + "/trackscope2-cli"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), logs().begin(), logs().end());

    constexpr double kInf = std::numeric_limits<double>::infinity();
    Run bestTool{0, kInf, kInf}, bestLint{0, kInf, kInf};
    for (auto _ : state) {
        Run lint{0, 0, 0};
        for (const std::string& log : logs()) {
            const Run one = runMeasured({"xmllint", "--noout", "--stream", log});
            if (one.exitCode != 0) return state.SkipWithError("xmllint failed or is not installed");
            lint.wall += one.wall;
            lint.cpu += one.cpu;
        }
        const Run tool = runMeasured(command);
        if (tool.exitCode != 0) return state.SkipWithError("trackscope2-cli failed");
        state.SetIterationTime(tool.wall);
        bestTool.wall = std::min(bestTool.wall, tool.wall);
        bestTool.cpu = std::min(bestTool.cpu, tool.cpu);
        bestLint.wall = std::min(bestLint.wall, lint.wall);
        bestLint.cpu = std::min(bestLint.cpu, lint.cpu);
    }
    const double mb = bytes / 1e6;
    state.counters["input_MB"] = mb;
    state.counters["MB_s"] = mb / bestTool.wall;
    state.counters["s_per_100MB"] = bestTool.wall / mb * 100;
    state.counters["cpu_s_per_100MB"] = bestTool.cpu / mb * 100;
    state.counters["xmllint_MB_s"] = mb / bestLint.wall;
    state.counters["xmllint_s_per_100MB"] = bestLint.wall / mb * 100;
    state.counters["xmllint_cpu_s_per_100MB"] = bestLint.cpu / mb * 100;
    state.counters["ratio"] = bestTool.wall / bestLint.wall;
}

void BM_SummaryCsvBesideXmllint(benchmark::State& state) {
    CommandBesideXmllint(state, {"summary", "--csv"});
}

// The flight check rides on the summary's pass: against the one above, its own cost.
void BM_CheckBesideXmllint(benchmark::State& state) { CommandBesideXmllint(state, {"check"}); }

}  // namespace

// Five iterations: the counters take the fastest of them.
BENCHMARK(BM_SummaryCsvBesideXmllint)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_CheckBesideXmllint)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_MAIN();
