// Table view and main window benchmarks on a generated 100,000-point log (TS_BENCH_LOG or the
// temp-folder file that ts-bench generates). Run offscreen: QT_QPA_PLATFORM=offscreen
// ts-gui-bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "chartwindow.h"
#include "chartwindows.h"
#include "datafiles.h"
#include "errorcodetexts.h"
#include "logloader.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainwindow.h"
#include "mapview.h"
#include "pagescript.h"
#include "settingsstore.h"
#include "userdialogs.h"

namespace {

struct Fixture {
    ts::LoadResult log;
    ts::ErrorCodeTexts codes;
    ts::ErrorLineList lines;
    std::unique_ptr<ts::LogTableModel> model;
    std::unique_ptr<ts::LogTableView> view;
};

std::string benchLog() {
    const char* env = std::getenv("TS_BENCH_LOG");
    return env ? env
               : (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
}

Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        x.log = ts::loadLog(benchLog());
        x.codes = ts::ErrorCodeTexts::load(ts::FindDataFile("errorcodes.txt"));
        x.model = std::make_unique<ts::LogTableModel>();
        x.model->setErrorCodes(&x.codes);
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

// Dialogs that answer at once; an error box ends the benchmark with its text.
class QuietDialogs : public ts::UserDialogs {
  public:
    void critical(QWidget*, const QString&, const QString& text) override { errors << text; }
    void message(QWidget*, const QString& text) override { errors << text; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<ts::ImageSizeChoice> askImageSize(QWidget*, QSize, QSize, double) override {
        return std::nullopt;
    }
    std::optional<QString> askText(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    void about(QWidget*, const QString&, const QString&) override {}
    QStringList errors;
};

// Runs the event loop until `done`, sleeping between rounds so the load's threads have the
// cores.
void WaitFor(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A main window of its own settings file at 1600x900, shown and through its start-up, whose
// message boxes are recorded instead of shown.
struct BenchWindow {
    explicit BenchWindow(const QString& settingsFile) {
        ts::MainWindowSetup setup;
        setup.settings = std::make_unique<ts::SettingsStore>(settingsFile);
        auto dialogs = std::make_unique<QuietDialogs>();
        answers = dialogs.get();
        setup.dialogs = std::move(dialogs);
        window = std::make_unique<ts::MainWindow>(std::move(setup));
        QObject::connect(window.get(), &ts::MainWindow::startupFinished,
                         [this] { started = true; });
        QObject::connect(window.get(), &ts::MainWindow::loadFinished,
                         [this](bool) { finished = true; });
        window->resize(1600, 900);
        window->show();
        WaitFor([this] { return started; });
    }
    std::unique_ptr<ts::MainWindow> window;
    QuietDialogs* answers = nullptr;
    bool started = false;
    bool finished = false;
};

// The whole road of "Open GPX ..." in the main window, the checksum test switched on: from
// LoadGpxFile to the first paint of the loaded table (the iteration time), and on to the end
// of the load with the default charts up (the counter until_charts_s).
void BM_OpenToPaintedTable(benchmark::State& state) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("windir");
    QFile(dir.filePath("windir/trackscope2-checksum.on")).open(QIODevice::WriteOnly);
    qputenv("windir", dir.filePath("windir").toLocal8Bit());
    BenchWindow bench(dir.filePath("settings.ini"));
    ts::MainWindow& window = *bench.window;
    const QuietDialogs* answers = bench.answers;
    bool& finished = bench.finished;
    using Clock = std::chrono::steady_clock;
    const QString path = QString::fromStdString(benchLog());
    double untilCharts = 0;
    for (auto _ : state) {
        finished = false;
        const auto start = Clock::now();
        window.LoadGpxFile(path);
        WaitFor([&] { return finished || window.tableModel()->rowCount() > 1; });
        if (!answers->errors.isEmpty())
            return state.SkipWithError(answers->errors.join(" / ").toStdString().c_str());
        window.tableView()->viewport()->repaint();
        const auto painted = Clock::now();
        WaitFor([&] { return finished; });
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        untilCharts += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["until_charts_s"] = untilCharts / static_cast<double>(state.iterations());
    qunsetenv("windir");
}

// One step of a replay: the selected row five points on (x60 on a 5 Hz log), and everything
// that follows it painted: the table, the cursor of every default chart and, with "Google
// Maps View" on, the map's marker moved by its page.
void BM_ReplayStep(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("windir", dir.filePath("windir").toLocal8Bit());
    const QString ini = dir.filePath("settings.ini");
    const bool mapOn = state.range(0) != 0;
    {
        ts::SettingsStore stored(ini);
        ts::MainWindowSettings main;
        main.googleMapsView = mapOn;
        stored.saveMainWindow(main);
        // No tile traffic: the step's own work alone.
        ts::MapViewSettings offline;  // tiles from nowhere: the map as it is without a network
        offline.tileUrl = "http://127.0.0.1:9/{z}/{x}/{y}.png";
        offline.tileAttribution = "none";
        stored.saveMapView(offline);
    }
    BenchWindow bench(ini);
    ts::MainWindow& window = *bench.window;
    const QuietDialogs* answers = bench.answers;
    const bool& finished = bench.finished;
    window.LoadGpxFile(QString::fromStdString(benchLog()));
    WaitFor([&] { return finished; });
    if (!answers->errors.isEmpty())
        return state.SkipWithError(answers->errors.join(" / ").toStdString().c_str());
    ts::MapView* map = window.mapView();
    if (mapOn) {
        // The track's first drawing is the load's, not the step's.
        WaitFor([&] { return map->trackPointCount() > 0; });
        while (!RunOnPage(map->page(), QStringLiteral("tsDrawn")).toBool()) {
        }
    }
    int shown = 0;
    for (ts::ChartWindow* c : window.chartWindows()->windows()) shown += c->isVisible();
    int row = 1;
    const auto step = [&] {
        row = row % 99000 + 5;
        window.SelectRow(row, -1);
        QCoreApplication::processEvents();
        if (mapOn) RunOnPage(map->page(), QStringLiteral("0"));
    };
    // Right after its first drawing the page takes up to half a second for a marker move;
    // what is measured is a replay under way.
    for (int i = 0; i < 20; ++i) step();
    for (auto _ : state) step();
    state.counters["charts_shown"] = shown;
    state.counters["map_points"] = mapOn ? map->trackPointCount() : 0;
    qunsetenv("windir");
}

// VmHWM of /proc/self/status: this process's peak resident memory so far, in kB.
long PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// For ts-memory-bench: the window without a file, then the log opened until the table is
// painted and the default charts are built. Prints "start_kb peak_kb seconds".
int WindowMemory(const QString& log) {
    QTemporaryDir dir;
    BenchWindow bench(dir.filePath("settings.ini"));
    QCoreApplication::processEvents();
    const long start = PeakKb();
    const auto begin = std::chrono::steady_clock::now();
    bench.window->LoadGpxFile(log);
    WaitFor([&] { return bench.finished; });
    bench.window->tableView()->viewport()->repaint();
    QCoreApplication::processEvents();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!bench.answers->errors.isEmpty()) return 1;
    std::printf("%ld %ld %.3f\n", start, PeakKb(), seconds);
    return 0;
}

}  // namespace

BENCHMARK(BM_OpenToPaintedTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TableFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableScrollEndAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the map's browser
    QApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--window-memory")
        return WindowMemory(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
