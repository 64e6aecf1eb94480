// Map view benchmarks on a generated 100,000-point log (TS_BENCH_LOG, or the temp-folder file,
// generated with ts-genlog when missing): the whole track from the table to the painted line,
// and one marker move until the page has run it. Run offscreen:
// QT_QPA_PLATFORM=offscreen ts-map-bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "datafiles.h"
#include "logloader.h"
#include "mapview.h"
#include "pagescript.h"
#include "settingsstore.h"
#include "tracksimplifier.h"

namespace {

constexpr int kWaitMs = 60000;

std::string BenchLog() {
    if (const char* p = std::getenv("TS_BENCH_LOG")) return p;
    const std::string p =
        (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
    if (!std::filesystem::exists(p))
        QProcess::execute(QString::fromStdString(ts::ExecutableDir() + "/ts-genlog"),
                          {"--points", "100000", "--out", QString::fromStdString(p)});
    return p;
}

QVariantMap TrackState(QWebEnginePage* page) {
    return QJsonDocument::fromJson(
               RunOnPage(page, QStringLiteral("trackState()")).toString().toUtf8())
        .toVariant()
        .toMap();
}

struct Fixture {
    ts::LoadResult log;
    QTemporaryDir dir;
    std::unique_ptr<ts::SettingsStore> settings;
    std::unique_ptr<ts::MapView> map;
    bool ready = false;
};

std::unique_ptr<Fixture> gFixture;

Fixture& fixture() {
    if (!gFixture) {
        gFixture = std::make_unique<Fixture>();
        Fixture& x = *gFixture;
        x.log = ts::loadLog(BenchLog());
        // No tile traffic: the figures are the track's and the marker's alone.
        const QString ini = x.dir.filePath("bench.ini");
        ts::MapViewSettings offline;  // tiles from nowhere: the map as it is without a network
        offline.tileUrl = "http://127.0.0.1:9/{z}/{x}/{y}.png";
        offline.tileAttribution = "none";
        ts::SettingsStore(ini).saveMapView(offline);
        x.settings = std::make_unique<ts::SettingsStore>(ini);
        x.map = std::make_unique<ts::MapView>(*x.settings);
        QEventLoop loop;
        QObject::connect(x.map.get(), &ts::MapView::mapReady, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        x.map->BeginTrack();
        if (!x.map->isMapReady()) loop.exec();
        x.ready = x.map->isMapReady();
    }
    return *gFixture;
}

bool Usable(benchmark::State& state, Fixture& f) {
    if (f.log.status != ts::LoadStatus::Ok) {
        state.SkipWithError("no 100,000-point log");
        return false;
    }
    if (!f.ready) {
        state.SkipWithError("the map page did not come up");
        return false;
    }
    return true;
}

// From the table to the painted line: reading Lat/Lon, the one call with the whole track,
// Leaflet's line, the fit and the frame that paints it.
void BM_MapTrackDraw(benchmark::State& state) {
    Fixture& f = fixture();
    if (!Usable(state, f)) return;
    for (auto _ : state) {
        f.map->RefreshTrack(f.log.table);
        while (!RunOnPage(f.map->page(), QStringLiteral("tsDrawn")).toBool()) {
        }
    }
    const QVariantMap s = TrackState(f.map->page());
    state.counters["points_drawn"] = s.value("trackPoints").toDouble();
}

// A survey flight of 1,000,000 points: lawn-mower lanes with GPS noise.
const std::vector<ts::GeoPoint>& SurveyFlight() {
    static std::vector<ts::GeoPoint> points;
    if (!points.empty()) return points;
    points.reserve(1000000);
    uint32_t noise = 12345;
    const auto jitter = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 4e-6;
    };
    for (int i = 0; i < 1000000; ++i) {
        const int lane = i / 5000, step = i % 5000;
        const double along = (lane % 2 ? 5000 - step : step) * 2e-6;
        points.push_back({48.0 + lane * 5e-5 + jitter(), 11.0 + along + jitter()});
    }
    return points;
}

// The simplification alone: projecting the track, then the line for the whole flight at
// zoom 15 and for a close-up at zoom 19.
void BM_SimplifyMillionPoints(benchmark::State& state) {
    const auto& points = SurveyFlight();
    for (auto _ : state) {
        const ts::TrackSimplifier track(points);
        benchmark::DoNotOptimize(track.runs(15, {47.999, 10.999, 48.011, 11.011}));
        benchmark::DoNotOptimize(track.runs(19, {48.005, 11.005, 48.0055, 11.0055}));
    }
}

// The million points handed over, simplified, cut to the fitted view and painted.
void BM_MapMillionPointDraw(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) return state.SkipWithError("the map page did not come up");
    const auto& points = SurveyFlight();
    for (auto _ : state) {
        f.map->BeginTrack();
        for (const ts::GeoPoint& p : points) f.map->AddTrackPoint(p.lat, p.lon);
        f.map->EndTrack();
        while (!RunOnPage(f.map->page(), QStringLiteral("tsDrawn")).toBool()) {
        }
    }
    const QVariantMap s = TrackState(f.map->page());
    state.counters["points_drawn"] = s.value("trackPoints").toDouble();
    state.counters["zoom"] = s.value("zoom").toDouble();
}

// One selected row: the marker's script sent and run by the page.
void BM_MapMarkerMove(benchmark::State& state) {
    Fixture& f = fixture();
    if (!Usable(state, f)) return;
    if (f.map->trackPointCount() <= 0) f.map->RefreshTrack(f.log.table);
    const int points = f.map->trackPointCount();
    int row = 1;
    for (auto _ : state) {
        row = static_cast<int>((static_cast<long long>(row) * 7919) % points) + 1;
        f.map->ShowMarkerAt(row);
        RunOnPage(f.map->page(), QStringLiteral("0"));
    }
}

}  // namespace

BENCHMARK(BM_MapTrackDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimplifyMillionPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapMillionPointDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MapMarkerMove)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFixture.reset();  // the browser goes before the application
    return 0;
}
