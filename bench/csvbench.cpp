// CSV output of a loaded log, the load left out: the stored cells (`table -o`) and the
// decoded ones (`decode -o`), on one thread (threads:1) and on every core (threads:0).
// The log is TS_BENCH_LOG, or the 100,000-point log the load benchmarks generate.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "csvwriter.h"
#include "datafiles.h"
#include "errorcodetexts.h"
#include "logloader.h"

namespace {

const ts::LoadResult& benchTable() {
    static const ts::LoadResult r = [] {
        std::string path;
        if (const char* p = std::getenv("TS_BENCH_LOG")) {
            path = p;
        } else {
            path = (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
            if (!std::filesystem::exists(path))
                std::system((ts::ExecutableDir() + "/ts-genlog --points 100000 --out " + path +
                             " >/dev/null 2>&1")
                                .c_str());
        }
        return ts::loadLog(path);
    }();
    return r;
}

ts::CsvThreads threadsArg(const benchmark::State& state) {
    ts::CsvThreads t;
    t.count = static_cast<unsigned>(state.range(0));
    return t;
}

void BM_TableCsv(benchmark::State& state) {
    const ts::LoadResult& r = benchTable();
    if (r.status != ts::LoadStatus::Ok) state.SkipWithError("the log did not load");
    size_t bytes = 0;
    for (auto _ : state) {
        ts::CsvWriter([&](std::string_view s) {
            bytes += s.size();
        }).writeTable(r.table, threadsArg(state));
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_DecodedCsv(benchmark::State& state) {
    const ts::LoadResult& r = benchTable();
    if (r.status != ts::LoadStatus::Ok) state.SkipWithError("the log did not load");
    const ts::ErrorCodeTexts codes = ts::ErrorCodeTexts::load(ts::FindDataFile("errorcodes.txt"));
    size_t bytes = 0;
    for (auto _ : state) {
        ts::CsvWriter([&](std::string_view text) { bytes += text.size(); },
                      {ts::CellTexts::Decoded, &codes})
            .writeTable(r.table, threadsArg(state));
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_TableCsv)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DecodedCsv)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
