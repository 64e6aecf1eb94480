// Peak memory of `trackscope2-cli info LOG --verify` (the whole headless load with the
// checksum test) and `summary` on ordinary and hostile files, each against its ceiling of four
// times the file size plus 64 MB. A file over its ceiling fails its benchmark. With the GUI,
// also the window opening ordinary and wide logs.
//
// The files are made once in the temporary folder; the ordinary log is TS_BENCH_LOG or the
// generated 100,000-point log of ts-bench.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "childrun.h"
#include "datafiles.h"

namespace fs = std::filesystem;

namespace {

// The files stay here between runs and are found again by name alone. After a change to a
// generator, delete the folder or pick a new file name, or the old contents are measured.
const fs::path kFolder = fs::temp_directory_path() / "trackscope2-memory-bench";
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx><trk><trkseg>\r\n";
const std::string kTail = "</trkseg></trk></gpx>\r\n";

// A status of -1 stands until a run has filled it in, and measure() takes a negative status as a
// run that did not end normally.
struct Outcome {
    int status = -1;
    long peakKb = 0;
};

Outcome run(const std::vector<std::string>& args) {
    const ts::bench::ChildRun r = ts::bench::RunChild(args, true);
    Outcome out;
    out.status = r.exitCode;
    out.peakKb = static_cast<long>(r.peakKb);
    return out;
}

std::string ordinaryLog() {
    if (const char* p = std::getenv("TS_BENCH_LOG")) return p;
    const std::string p = (fs::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
    if (!fs::exists(p)) {
        std::cerr << "generating " << p << "\n";
        run({ts::ExecutableDir() + "/ts-genlog", "--points", "100000", "--out", p});
    }
    return p;
}

// The file `name`, made by `make` the first time.
std::string file(const std::string& name, const std::function<std::string()>& make) {
    fs::create_directories(kFolder);
    const fs::path p = kFolder / name;
    // make() runs only for a missing file, so later runs skip building the large text. Binary mode
    // keeps the \r\n pairs and the zero bytes as they are, and the temporary stream closes at the
    // end of this statement, so the file is complete before its path is returned.
    if (!fs::exists(p)) std::ofstream(p, std::ios::binary) << make();
    return p.string();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy the raw bytes; formatted reading with >> would drop white
    // space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first point alone names the columns v0 to v(count-1); the `rows` points after it have no
// values at all. The file stays small while the table it describes is count times rows cells.
std::string columns(int count, int rows) {
    std::string point = "<trkpt lat=\"1\" lon=\"2\">";
    for (int i = 0; i < count; ++i)
        point += "<v" + std::to_string(i) + ">1</v" + std::to_string(i) + ">";
    std::string text = kHead + point + "</trkpt>\r\n";
    for (int i = 0; i < rows; ++i) text += "<trkpt lat=\"1\" lon=\"2\"/>\r\n";
    return text + kTail;
}

// Each level costs 7 bytes, so a depth of 1,000,000 makes a file of about 6.7 MB with a ceiling
// near 91 MB. A reader that recursed or kept a large record for each level would show here.
std::string nested(int depth) {
    std::string s = kHead + "<trkpt lat=\"1\" lon=\"2\"><x>";
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s + "</x></trkpt>" + kTail;
}

// A generated log of 100 points whose first point has `wide` values more, named w1, w2, ...
// or, with `same`, all w.
std::string wideLog(long wide, bool same) {
    fs::create_directories(kFolder);
    // Both arguments go into the name, so the two kinds of one width, such as wide-10000000.gpx
    // and wide-10000000-same.gpx, never stand in for each other.
    const std::string name = "wide-" + std::to_string(wide) + (same ? "-same" : "") + ".gpx";
    const std::string p = (kFolder / name).string();
    if (!fs::exists(p)) {
        const std::string count = std::to_string(wide);
        std::vector<std::string> args{ts::ExecutableDir() + "/ts-genlog", "--points", "100"};
        args.insert(args.end(), {"--wide", count, "--out", p});
        if (same) args.push_back("--wide-same");
        run(args);
    }
    return p;
}

// Only the child's memory counts, not what this process used to build the file. The path is ready
// before the loop starts, so making the file is not timed either. A file of 10 MB may peak at 4 x
// 10 + 64 = 104 MB.
void measure(benchmark::State& state, const std::string& path,
             const std::string& command = "info") {
    const double sizeMb = static_cast<double>(fs::file_size(path)) / (1 << 20);
    const double ceilingMb = 4 * sizeMb + 64;
    Outcome o;
    // Only the last run's outcome is kept, which is enough because these benchmarks are registered
    // with one iteration.
    for (auto _ : state)
        o = command == "info"
                ? run({ts::ExecutableDir() + "/trackscope2-cli", "info", path, "--verify"})
                : run({ts::ExecutableDir() + "/trackscope2-cli", command, path});
    const double peakMb = static_cast<double>(o.peakKb) / 1024;
    state.counters["file_MB"] = sizeMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["ceiling_MB"] = ceilingMb;
    state.counters["peak_per_size"] = sizeMb > 0 ? peakMb / sizeMb : 0;
    // Only a negative status fails here. A tool that turns a hostile file down with a positive
    // exit code is still judged on its memory.
    if (o.status < 0) state.SkipWithError("the tool did not end normally");
    if (peakMb > ceilingMb) state.SkipWithError("peak memory above 4 x size + 64 MB");
}

void BM_OrdinaryLog(benchmark::State& state) { measure(state, ordinaryLog()); }

void BM_OrdinaryLogCutShort(benchmark::State& state) {
    measure(state, file("cut.gpx", [] {
                const std::string log = readAll(ordinaryLog());
                // Multiplying before dividing keeps the cut at 60% in whole numbers: 1,000 bytes
                // leave 600. One MB of zero bytes follows in place of the rest.
                return log.substr(0, log.size() * 6 / 10) + std::string(1 << 20, '\0');
            }));
}

void BM_TenThousandColumns(benchmark::State& state) {
    // 10,000 columns by 20,000 rows is 200 million cells from a file of about 0.65 MB. With a
    // ceiling near 67 MB, even one byte stored per empty cell would fail.
    measure(state, file("columns-10k.gpx", [] { return columns(10000, 20000); }));
}

void BM_HundredThousandColumns(benchmark::State& state) {
    measure(state, file("columns-100k.gpx", [] { return columns(100000, 20000); }));
}

// `summary` of a log whose first point has ten million values: distinct names (0) or one
// name (1).
void BM_SummaryTenMillionValuePoint(benchmark::State& state) {
    measure(state, wideLog(10'000'000, state.range(0) != 0), "summary");
}

void BM_MillionNestedElements(benchmark::State& state) {
    measure(state, file("nested.gpx", [] { return nested(1000000); }));
}

void BM_FiftyMegabyteLine(benchmark::State& state) {
    measure(state, file("line.gpx", [] {
                // There is no line break in the whole file, so reading by line brings in all 50 MB
                // at once. The ceiling is about 264 MB.
                return "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><v>" +
                       std::string(50u << 20, 'x') + "</v></trkpt></trkseg></trk></gpx>";
            }));
}

void BM_MotorCurrentCommas(benchmark::State& state) {
    measure(state, file("commas.gpx", [] {
                // 1,048,576 commas before the 1 make 1,048,577 parts when split, all but the last
                // empty. The 100 later points hold 65,536 digits each and no comma.
                std::string text = kHead + "<trkpt lat=\"1\" lon=\"2\"><MotorCurrent>" +
                                   std::string(1u << 20, ',') + "1</MotorCurrent></trkpt>\r\n";
                const std::string later = "<trkpt lat=\"1\" lon=\"2\"><MotorCurrent>" +
                                          std::string(1u << 16, '1') +
                                          "</MotorCurrent></trkpt>\r\n";
                for (int i = 0; i < 100; ++i) text += later;
                return text + kTail;
            }));
}

void BM_Latin1Text(benchmark::State& state) {
    measure(state, file("latin1.gpx", [] {
                std::string text = kHead;
                // 0xB0 is the degree sign in Latin-1 but cannot start a character in UTF-8, which
                // the header declares. Converted to UTF-8, each such byte becomes two.
                const std::string value(200, '\xB0');
                for (int i = 0; i < 100000; ++i)
                    text += "<trkpt lat=\"1\" lon=\"2\"><a>" + value + "</a><b>" + value +
                            "</b></trkpt>\r\n";
                return text + kTail;
            }));
}

void BM_NulText(benchmark::State& state) {
    measure(state, file("nul.gpx", [] {
                std::string text = kHead;
                // Built with a length because a string literal would end at its first zero byte;
                // appending and writing go by length too.
                const std::string value(400, '\0');
                for (int i = 0; i < 50000; ++i)
                    text += "<trkpt lat=\"1\" lon=\"2\"><a>" + value + "</a></trkpt>\r\n";
                return text + kTail;
            }));
}

}  // namespace

#if TS_BENCH_WINDOW
// The window (offscreen, the default charts built) opening `log`: its peak memory above its
// own start without a file, against the file's size, and the time to the painted table.
// A `limit` above 0: seconds to the painted table that fail the benchmark.
void openInWindow(benchmark::State& state, const std::string& log, double limit = 0) {
    long startKb = 0, peakKb = 0;
    double seconds = 0;
    for (auto _ : state) {
        // popen() hands this to a shell, so the single quotes keep a path with spaces in one
        // piece.
        const std::string command =
            "env QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 '" + ts::ExecutableDir() +
            "/ts-gui-bench' --window-memory '" + log + "'";
        FILE* child = ::popen(command.c_str(), "r");
        // The child prints its start and peak memory in kB, then the seconds. Fewer than three
        // numbers read means that it failed, and the pipe is closed on that way out too.
        if (!child || std::fscanf(child, "%ld %ld %lf", &startKb, &peakKb, &seconds) != 3) {
            if (child) ::pclose(child);
            return state.SkipWithError("the window did not open the log");
        }
        ::pclose(child);
    }
    const double fileMb = static_cast<double>(fs::file_size(log)) / (1 << 20);
    // A start of 204,800 kB and a peak of 307,200 kB give 100 MB. There is no ceiling on it; only
    // `limit` can fail a window that opened.
    const double aboveMb = static_cast<double>(peakKb - startKb) / 1024;
    state.counters["file_MB"] = fileMb;
    state.counters["start_MB"] = static_cast<double>(startKb) / 1024;
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
    state.counters["above_start_MB"] = aboveMb;
    state.counters["above_per_file"] = aboveMb / fileMb;
    state.counters["open_s"] = seconds;
    if (limit > 0 && seconds > limit) state.SkipWithError("the window took too long to paint");
}

// A generated log of state.range(0) points.
void BM_WindowOpen(benchmark::State& state) {
    const std::string points = std::to_string(state.range(0));
    // The name spells the count out, so 100000 points give another file than the 100k log of
    // ordinaryLog().
    const std::string log =
        (fs::temp_directory_path() / ("trackscope2-bench-" + points + ".gpx")).string();
    if (!fs::exists(log))
        run({ts::ExecutableDir() + "/ts-genlog", "--points", points, "--out", log});
    openInWindow(state, log);
}

// A log whose first point has state.range(0) values more: one name (range(1) 1) or each its
// own (0).
void BM_WindowOpenWide(benchmark::State& state) {
    openInWindow(state, wideLog(state.range(0), state.range(1) != 0), 3.0);
}
BENCHMARK(BM_WindowOpenWide)
    ->Args({200000, 1})
    ->Args({1000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WindowOpen)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// The work happens in child processes, whose CPU time is not counted as this process's, hence real
// time. One iteration is enough as the result is a peak, not an average.
BENCHMARK(BM_OrdinaryLog)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdinaryLogCutShort)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenThousandColumns)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HundredThousandColumns)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SummaryTenMillionValuePoint)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MillionNestedElements)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiftyMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotorCurrentCommas)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Latin1Text)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NulText)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The library's main takes --benchmark_filter; a benchmark filtered out does not run, so its file
// is not made.
BENCHMARK_MAIN();
