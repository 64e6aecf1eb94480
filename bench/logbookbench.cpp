// `trackscope2-cli logbook` over 1,000 generated logs of 3,000 points each: the first scan
// into a new database beside `summary --csv` on the same files, the second scan (nothing
// changed, so nothing is read) and the database's size. The logs are generated once into the
// temporary folder and kept for later runs.
//
// Every iteration runs summary --csv, then the first and the second scan; the iteration time
// is the first scan's wall time. The counters come from the fastest iteration of each (the
// machine may be shared).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "childrun.h"
#include "datafiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLogs = 1000;
constexpr int kPoints = 3000;

const fs::path& Folder() {
    static const fs::path folder = fs::temp_directory_path() / "trackscope2-logbook-bench";
    return folder;
}

// Each log has its own random seed, so no two are alike; written a few at a time.
const std::vector<std::string>& Logs() {
    static const std::vector<std::string> paths = [] {
        const fs::path logs = Folder() / "logs";
        fs::create_directories(logs);
        std::vector<std::string> p;
        for (int i = 0; i < kLogs; ++i)
            p.push_back((logs / ("log" + std::to_string(1000 + i) + ".gpx")).string());
        std::atomic<int> next{0};
        bool told = false;
        for (const std::string& path : p) told = told || !fs::exists(path);
        if (told) std::cerr << "generating logs in " << logs << "\n";
        const auto work = [&] {
            for (int i; (i = next++) < kLogs;) {
                if (fs::exists(p[i])) continue;
                // Written under another name first: a run stopped midway leaves no short log.
                const std::string part = p[i] + ".part";
                if (ts::bench::RunChild({ts::ExecutableDir() + "/ts-genlog", "--points",
                                         std::to_string(kPoints), "--random", std::to_string(i + 1),
                                         "--out", part})
                        .exitCode == 0)
                    fs::rename(part, p[i]);
            }
        };
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t)
            threads.emplace_back(work);
        for (std::thread& t : threads) t.join();
        return p;
    }();
    return paths;
}

void BM_LogbookFirstAndSecondScan(benchmark::State& state) {
    for (const std::string& log : Logs())
        if (!fs::exists(log)) return state.SkipWithError("ts-genlog failed");
    const std::string tool = ts::ExecutableDir() + "/trackscope2-cli";
    const std::string db = (Folder() / "logbook.sqlite").string();
    std::vector<std::string> summary = {tool, "summary", "--csv"};
    summary.insert(summary.end(), Logs().begin(), Logs().end());
    const std::vector<std::string> scan = {tool, "logbook", (Folder() / "logs").string(), "--db",
                                           db};

    constexpr double kInf = std::numeric_limits<double>::infinity();
    double bestSummary = kInf, bestFirst = kInf, bestSecond = kInf;
    double dbBytes = 0;
    for (auto _ : state) {
        const ts::bench::ChildRun s = ts::bench::RunChild(summary);
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db + suffix);
        const ts::bench::ChildRun first = ts::bench::RunChild(scan);
        const ts::bench::ChildRun second = ts::bench::RunChild(scan);
        if (s.exitCode != 0 || first.exitCode != 0 || second.exitCode != 0)
            return state.SkipWithError("trackscope2-cli failed");
        state.SetIterationTime(first.wall);
        bestSummary = std::min(bestSummary, s.wall);
        bestFirst = std::min(bestFirst, first.wall);
        bestSecond = std::min(bestSecond, second.wall);
        dbBytes = 0;
        for (const char* suffix : {"", "-wal"})
            if (fs::exists(db + suffix)) dbBytes += static_cast<double>(fs::file_size(db + suffix));
    }
    state.counters["summary_csv_s"] = bestSummary;
    state.counters["first_scan_s"] = bestFirst;
    state.counters["first_vs_summary"] = bestFirst / bestSummary;
    state.counters["second_scan_s"] = bestSecond;
    state.counters["second_vs_first"] = bestSecond / bestFirst;  // goal: under 0.1
    state.counters["database_kB"] = dbBytes / 1e3;
}

}  // namespace

BENCHMARK(BM_LogbookFirstAndSecondScan)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_MAIN();
