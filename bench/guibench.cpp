// Table view benchmarks on a generated 100,000-point log (TS_BENCH_LOG or the temp-folder
// file that ts-bench generates). Run offscreen: QT_QPA_PLATFORM=offscreen ts-gui-bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "datafiles.h"
#include "errorcodetexts.h"
#include "logloader.h"
#include "logtablemodel.h"
#include "logtableview.h"

namespace {

struct Fixture {
    ts::LoadResult log;
    ts::ErrorCodeTexts codes;
    ts::ErrorLineList lines;
    std::unique_ptr<ts::LogTableModel> model;
    std::unique_ptr<ts::LogTableView> view;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        const char* env = std::getenv("TS_BENCH_LOG");
        const std::string path =
            env ? env
                : (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
        x.log = ts::loadLog(path);
        x.codes = ts::ErrorCodeTexts::load(ts::FindDataFile("errorcodes.txt"));
        x.model = std::make_unique<ts::LogTableModel>();
        x.model->setDecodeContext(&x.codes, &x.lines);
        x.view = std::make_unique<ts::LogTableView>(x.model.get());
        x.view->resize(1600, 900);
        x.view->show();
        return x;
    }();
    return f;
}

void paintNow(ts::LogTableView& view) {
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

// From a table handed to the view to the first full paint of the visible cells.
void BM_TableFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.log.status != ts::LoadStatus::Ok)
        return state.SkipWithError("no 100,000-point log: run ts-bench once");
    for (auto _ : state) {
        f.model->beginTableChange();
        f.model->endTableChange(&f.log.table);
        f.view->applyTableWidths();
        paintNow(*f.view);
    }
}

// Scroll to the last row and repaint, then back to the first and repaint.
void BM_TableScrollEndAndBack(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.log.status != ts::LoadStatus::Ok)
        return state.SkipWithError("no 100,000-point log: run ts-bench once");
    QScrollBar* bar = f.view->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->maximum());
        paintNow(*f.view);
        bar->setValue(0);
        paintNow(*f.view);
    }
}

}  // namespace

BENCHMARK(BM_TableFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableScrollEndAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
