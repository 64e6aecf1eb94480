// Load benchmarks on a generated 100,000-point log, beside pugixml and xmllint on the same file.
// The log is TS_BENCH_LOG, or generated once into the temporary folder with ts-genlog.
//
// BM_BesideXmllint/* run a trackscope2-cli command and `xmllint --noout --stream` on the same
// file, one after the other in every iteration, so both see the same machine; the counters
// give the ratios (wall and CPU time) and the command's peak memory against the file size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "checksumtest.h"
#include "childrun.h"
#include "crc16.h"
#include "datafiles.h"
#include "errorcodetexts.h"
#include "logloader.h"
#include "logpipeline.h"

namespace {

using Run = ts::bench::ChildRun;
Run runMeasured(std::vector<std::string> args) { return ts::bench::RunChild(std::move(args)); }

int runProgram(std::vector<std::string> args) { return runMeasured(std::move(args)).exitCode; }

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

// The test alone, over the log's bytes in memory fed in 1 MB blocks as a load feeds what it
// reads: BM_ChecksumTest without the cost of reading the file.
void BM_ChecksumStream(benchmark::State& state) {
    const std::string text = readAll(benchLog());
    constexpr size_t kBlock = size_t{1} << 20;
    for (auto _ : state) {
        ts::ChecksumStream stream({true, 0});
        for (size_t at = 0; at < text.size(); at += kBlock)
            stream.feed(std::string_view(text).substr(at, kBlock));
        benchmark::DoNotOptimize(stream.finish().total);
    }
    setBytes(state);
}

// The CRC over the log's first 16 MB, whole (arg 0) or line by line as the test feeds it (arg 1).
void BM_Crc16(benchmark::State& state) {
    std::string text = readAll(benchLog());
    text.resize(std::min<size_t>(text.size(), 16u << 20));
    const bool byLine = state.range(0) != 0;
    for (auto _ : state) {
        uint16_t crc = 0;
        if (byLine) {
            size_t from = 0;
            for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
                crc = ts::Crc16Text(crc, std::string_view(text).substr(from, nl + 1 - from));
        } else {
            crc = ts::Crc16Text(crc, text);
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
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

// The load with the flight summary: "kept" 1 keeps the rows (the window's load, the summary
// beside the decoding pass), 0 hands them on (the summary and check commands); "checks" 1 adds
// the flight check, so the pairs show its cost.
void BM_LoadWithSummary(benchmark::State& state) {
    const ts::ErrorCodeTexts codes = ts::ErrorCodeTexts::load(ts::FindDataFile("errorcodes.txt"));
    const ts::CheckSettings settings;
    ts::PipelineOptions options;
    options.errorCodes = &codes;
    options.keepRows = state.range(0) != 0;
    options.summary = true;
    if (state.range(1)) options.checks = &settings;
    for (auto _ : state) {
        ts::LoadedLog log = ts::RunLoadPipeline(benchLog(), options);
        if (!log.ok()) state.SkipWithError(log.load.error.c_str());
        benchmark::DoNotOptimize(log.summary);
        benchmark::DoNotOptimize(log.check);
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

// The command's own output goes to a temporary file that is removed afterwards.
std::string outputFile() {
    return (std::filesystem::temp_directory_path() / "trackscope2-bench-out.csv").string();
}

enum class Command { InfoVerify, TableCsv, DecodeCsv, InfoVerifyOneCore };

std::vector<std::string> commandLine(Command c) {
    const std::string cli = ts::ExecutableDir() + "/trackscope2-cli";
    switch (c) {
        case Command::InfoVerify:
            return {cli, "info", benchLog(), "--verify"};
        case Command::TableCsv:
            return {cli, "table", benchLog(), "-o", outputFile()};
        case Command::DecodeCsv:
            return {cli, "decode", benchLog(), "-o", outputFile()};
        case Command::InfoVerifyOneCore:
            return {"taskset", "-c", "0", cli, "info", benchLog(), "--verify"};
    }
    return {};
}

// One iteration: xmllint, then the command (both pinned to core 0 for the one-core case).
// The iteration time is the command's wall time.
void BM_BesideXmllint(benchmark::State& state) {
    const auto command = static_cast<Command>(state.range(0));
    std::vector<std::string> xmllint = {"xmllint", "--noout", "--stream", benchLog()};
    if (command == Command::InfoVerifyOneCore)
        xmllint.insert(xmllint.begin(), {"taskset", "-c", "0"});
    const double fileBytes = static_cast<double>(std::filesystem::file_size(benchLog()));
    Run sumTool, sumLint;
    double peakKb = 0;
    for (auto _ : state) {
        const Run lint = runMeasured(xmllint);
        const Run tool = runMeasured(commandLine(command));
        if (lint.exitCode != 0) return state.SkipWithError("xmllint failed or is not installed");
        if (tool.exitCode != 0) return state.SkipWithError("trackscope2-cli failed");
        state.SetIterationTime(tool.wall);
        sumTool.wall += tool.wall;
        sumTool.cpu += tool.cpu;
        sumLint.wall += lint.wall;
        sumLint.cpu += lint.cpu;
        peakKb = std::max(peakKb, tool.peakKb);
    }
    std::filesystem::remove(outputFile());
    const auto n = static_cast<double>(state.iterations());
    state.counters["xmllint_ms"] = sumLint.wall / n * 1e3;
    state.counters["cpu_ms"] = sumTool.cpu / n * 1e3;
    state.counters["ratio"] = sumTool.wall / sumLint.wall;
    state.counters["cpu_ratio"] = sumTool.cpu / sumLint.cpu;
    state.counters["peak_MB"] = peakKb / 1024;
    state.counters["peak_x_file"] = peakKb * 1024 / fileBytes;
}

}  // namespace

BENCHMARK(BM_BesideXmllint)
    ->ArgName("cmd")  // 0 info --verify, 1 table -o, 2 decode -o, 3 info --verify on one core
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PugixmlParseWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodingPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChecksumTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChecksumStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crc16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullHeadlessLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWithSummary)
    ->ArgNames({"kept", "checks"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
