// Chart benchmarks on the generated 100,000-point log (TS_BENCH_LOG or the temp-folder file
// that ts-bench generates). Run offscreen: QT_QPA_PLATFORM=offscreen ts-chart-bench.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QMenu>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "chartdefinition.h"
#include "chartfiles.h"
#include "chartwindow.h"
#include "chartwindows.h"
#include "datafiles.h"
#include "logloader.h"
#include "settingsstore.h"
#include "userdialogs.h"

namespace {

const ts::LoadResult& benchLog() {
    static const ts::LoadResult log = [] {
        const char* env = std::getenv("TS_BENCH_LOG");
        return ts::loadLog(
            env ? env
                : (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string());
    }();
    return log;
}

std::vector<ts::ChartDefinition> defaultCharts() {
    return ts::ReadChartDefinitions(ts::IniFile::load(ts::DefaultChartFile(ts::ExecutableDir())));
}

// Series data of every default chart, as the load builds them off the GUI thread.
void BM_BuildDefaultChartData(benchmark::State& state) {
    const ts::LoadResult& log = benchLog();
    if (log.status != ts::LoadStatus::Ok) return state.SkipWithError("run ts-bench once");
    const auto defs = defaultCharts();
    for (auto _ : state) benchmark::DoNotOptimize(ts::BuildCharts(log.table, defs));
}

// Data, windows and their first drawing: everything between a load and charts on screen.
void BM_BuildDefaultChartWindows(benchmark::State& state) {
    const ts::LoadResult& log = benchLog();
    if (log.status != ts::LoadStatus::Ok) return state.SkipWithError("run ts-bench once");
    const auto defs = defaultCharts();
    const std::string ini = (std::filesystem::temp_directory_path() / "ts-chartbench.ini").string();
    ts::SettingsStore settings(QString::fromStdString(ini));
    QWidget owner;
    QMenu menu;
    ts::UserDialogs dialogs;
    ts::ChartWindows windows(&owner, settings, dialogs, &menu);
    for (auto _ : state) {
        windows.addCharts(ts::BuildCharts(log.table, defs));
        QCoreApplication::processEvents();
        state.PauseTiming();
        windows.destroyAll();
        state.ResumeTiming();
    }
}

ts::SeriesData syntheticSeries(ts::SeriesKind kind, size_t n) {
    ts::SeriesData s;
    s.kind = kind;
    s.title = "synthetic";
    for (size_t i = 0; i < n; ++i) {
        s.add(static_cast<double>(i + 1),
              100 * std::sin(static_cast<double>(i) / 500) + static_cast<double>(i % 17),
              static_cast<int>(i + 1), static_cast<ts::PointColour>(i % 5 + 1));
    }
    s.colourEachPoint = kind == ts::SeriesKind::LineExtPoints;
    return s;
}

// A full redraw of one chart of 200,000 points (arg 0: step line, 1: coloured points).
void BM_Redraw200kChart(benchmark::State& state) {
    ts::ChartWindow window(nullptr);
    window.resize(800, 500);
    window.show();
    const auto kind = state.range(0) == 0 ? ts::SeriesKind::Line : ts::SeriesKind::LineExtPoints;
    window.addSeries({syntheticSeries(kind, 200000)}, true);
    QCoreApplication::processEvents();
    for (auto _ : state) window.plot()->replot(QCustomPlot::rpImmediateRefresh);
}

// Every default chart on screen, counting the data replots from then on.
struct DefaultChartsOnScreen {
    explicit DefaultChartsOnScreen(const ts::LogTable& table)
        : settings(QString::fromStdString(
              (std::filesystem::temp_directory_path() / "ts-chartbench.ini").string())),
          windows(&owner, settings, dialogs, &menu) {
        windows.addCharts(ts::BuildCharts(table, defaultCharts()));
        windows.showAll();
        QCoreApplication::processEvents();
        for (ts::ChartWindow* w : windows.windows())
            QObject::connect(w->plot(), &QCustomPlot::afterReplot, [this] { ++replots; });
    }
    ts::SettingsStore settings;
    QWidget owner;
    QMenu menu;
    ts::UserDialogs dialogs;
    ts::ChartWindows windows;
    int replots = 0;
};

// Moving the selected row over every default chart: cursor layers only, no data replot.
void BM_MoveSelectedRow(benchmark::State& state) {
    const ts::LoadResult& log = benchLog();
    if (log.status != ts::LoadStatus::Ok) return state.SkipWithError("run ts-bench once");
    DefaultChartsOnScreen screen(log.table);
    ts::ChartWindows& windows = screen.windows;
    int& replots = screen.replots;
    int row = 1;
    for (auto _ : state) {
        windows.setSelectedRow(row);
        QCoreApplication::processEvents();
        row = row % 99000 + 997;
    }
    state.counters["data_replots"] = replots;
}

// A zoom on one chart with every row-based chart linked: the zoomed chart and each follower
// redrawn, until nothing is left to paint.
void BM_LinkedZoom(benchmark::State& state) {
    const ts::LoadResult& log = benchLog();
    if (log.status != ts::LoadStatus::Ok) return state.SkipWithError("run ts-bench once");
    DefaultChartsOnScreen screen(log.table);
    ts::ChartWindows& windows = screen.windows;
    ts::ChartWindow* first = nullptr;
    int linked = 0;
    for (ts::ChartWindow* w : windows.windows())
        if (w->rowBased()) {
            if (!first) first = w;
            ++linked;
        }
    if (!first) return state.SkipWithError("no row-based chart");
    screen.replots = 0;
    int& replots = screen.replots;
    bool in = true;
    for (auto _ : state) {
        first->zoomByPercent(in ? 125 : 80);
        in = !in;
        QCoreApplication::processEvents();
    }
    state.counters["charts"] = static_cast<double>(windows.windows().size());
    state.counters["linked"] = linked;
    state.counters["replots_per_zoom"] =
        benchmark::Counter(replots, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_BuildDefaultChartData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildDefaultChartWindows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Redraw200kChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveSelectedRow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinkedZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
