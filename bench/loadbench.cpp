// Load benchmarks on a generated 100,000-point log, beside pugixml and xmllint on the same file.
// The log is TS_BENCH_LOG, or generated once into the temporary folder with ts-genlog.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "checksumtest.h"
#include "datafiles.h"
#include "errorcodetexts.h"
#include "logloader.h"
#include "logpipeline.h"

extern char** environ;

namespace {

int runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& benchLog() {
    static const std::string path = [] {
        if (const char* p = std::getenv("TS_BENCH_LOG")) return std::string(p);
        const std::string p =
            (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
        if (!std::filesystem::exists(p)) {
            std::cerr << "generating " << p << "\n";
            runProgram({ts::ExecutableDir() + "/ts-genlog", "--points", "100000", "--out", p});
        }
        return p;
    }();
    return path;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(benchLog())));
}

void BM_LoadTable(benchmark::State& state) {
    for (auto _ : state) {
        ts::LoadResult r = ts::loadLog(benchLog());
        if (r.status != ts::LoadStatus::Ok) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.table.rowCount());
    }
    setBytes(state);
}

void BM_PugixmlParseWhole(benchmark::State& state) {
    const std::string text = readAll(benchLog());
    for (auto _ : state) {
        pugi::xml_document doc;
        auto r = doc.load_buffer(
            text.data(), text.size(),
            (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_embed_pcdata);
        benchmark::DoNotOptimize(r.status);
    }
    setBytes(state);
}

void BM_DecodingPass(benchmark::State& state) {
    const ts::LoadResult r = ts::loadLog(benchLog());
    const ts::ErrorCodeTexts codes = ts::ErrorCodeTexts::load(ts::FindDataFile("errorcodes.txt"));
    for (auto _ : state) {
        ts::ErrorLineList lines;
        ts::DecodeState s;
        s.errorCodes = &codes;
        s.errorLines = &lines;
        ts::RunDecodingPass(r.table, s);
        benchmark::DoNotOptimize(s.errorCount);
    }
}

void BM_ChecksumTest(benchmark::State& state) {
    for (auto _ : state) {
        ts::ChecksumResult c = ts::CheckFileChecksum(benchLog(), {true, 0});
        benchmark::DoNotOptimize(c.total);
    }
    setBytes(state);
}

// Everything a load does headless: read, patch, parse, table, decoding pass, statistics, checksum.
void BM_FullHeadlessLoad(benchmark::State& state) {
    const ts::ErrorCodeTexts codes = ts::ErrorCodeTexts::load(ts::FindDataFile("errorcodes.txt"));
    ts::PipelineOptions options;
    options.errorCodes = &codes;
    options.checksum.enabled = true;
    for (auto _ : state) {
        ts::LoadedLog log = ts::RunLoadPipeline(benchLog(), options);
        if (!log.ok()) state.SkipWithError(log.load.error.c_str());
        benchmark::DoNotOptimize(log.errorCount);
    }
    setBytes(state);
}

// The yardstick: a streaming well-formedness check of the same file by libxml2.
void BM_XmllintStream(benchmark::State& state) {
    for (auto _ : state) {
        if (runProgram({"xmllint", "--noout", "--stream", benchLog()}) != 0)
            state.SkipWithError("xmllint failed or is not installed");
    }
    setBytes(state);
}

}  // namespace

BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PugixmlParseWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodingPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChecksumTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullHeadlessLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
