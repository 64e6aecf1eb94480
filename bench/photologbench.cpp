// A photo run of 2,000 photos against a generated 100,000-point log: collect, sort, read the
// photo times (file or EXIF), match to the second or between points, write. The log is
// TS_BENCH_LOG, or generated once into the temporary folder with ts-genlog (the same file
// ts-bench uses). BM_GeotagCopies writes geotagged copies of photos of 5 MB each:
// TS_BENCH_GEOTAG_PHOTOS of them (default 200; 2,000 take 20 GB of disk with their copies).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "../tests/photolog/exifjpeg.h"
#include "datafiles.h"
#include "logloader.h"
#include "photologrun.h"
#include "photologwriter.h"

namespace {

constexpr int kPhotos = 2000;

std::string BenchLog() {
    if (const char* p = std::getenv("TS_BENCH_LOG")) return p;
    const std::string p =
        (std::filesystem::temp_directory_path() / "trackscope2-bench-100k.gpx").string();
    if (!std::filesystem::exists(p)) {
        std::cerr << "generating " << p << "\n";
        const std::string genlog = ts::ExecutableDir() + "/ts-genlog";
        const pid_t pid = fork();
        if (pid == 0) {
            execl(genlog.c_str(), genlog.c_str(), "--points", "100000", "--out", p.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return p;
}

const ts::LogTable& Table() {
    static const ts::LoadResult loaded = ts::loadLog(BenchLog());
    return loaded.table;
}

// 2,000 small JPEG photos 1.3 s apart by file time and by EXIF time, named as a camera names
// them, the first one at row 1.
// Photos 1.3 s apart from 08:00:00 on, each with EXIF times; `imageBytes` of image data make
// them as large as a camera's (none: tiny, with a fraction of a second in their EXIF).
struct PhotoFolder {
    explicit PhotoFolder(int count = kPhotos, size_t imageBytes = 0) {
        const QDateTime first(QDate(2024, 3, 1), QTime(8, 0, 0));
        std::string scan(imageBytes, '\0');
        for (size_t i = 0; i < scan.size(); ++i) scan[i] = static_cast<char>(i * 7919 % 251);
        for (int i = 0; i < count; ++i) {
            const QDateTime taken = first.addMSecs(1300LL * i);
            std::string jpeg = ts::test::ExifJpeg(
                taken.toString("yyyy:MM:dd HH:mm:ss").toStdString(),
                imageBytes ? std::string() : taken.toString("zzz").toStdString());
            jpeg.insert(jpeg.size() - 2, scan);  // before the end marker
            QFile f(dir.filePath(QString("IMG_%1.JPG").arg(i + 1)));
            f.open(QIODevice::WriteOnly);
            f.write(jpeg.data(), static_cast<qint64>(jpeg.size()));
            f.setFileTime(taken, QFileDevice::FileModificationTime);
        }
    }
    QString photo() const { return dir.filePath("IMG_1.JPG"); }
    QTemporaryDir dir;
};

int GeotagPhotoCount() {
    const char* count = std::getenv("TS_BENCH_GEOTAG_PHOTOS");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 200;
}

void BM_GeotagCopies(benchmark::State& state) {
    if (Table().rowCount() < 100001) state.SkipWithError("the benchmark log did not load");
    const int count = GeotagPhotoCount();
    const PhotoFolder photos(count, size_t{5} << 20);
    const QString copies = photos.dir.filePath("geotagged");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(copies).removeRecursively();
        state.ResumeTiming();
        ts::PhotoLogWriter writer(ts::PhotoLogFormat::Agisoft, ts::PhotoHeight::Sea);
        ts::PhotoRunOptions o;
        o.photoPath = photos.photo();
        o.anchorRow = 1;
        o.interpolate = true;
        o.geotagFolder = copies;
        ts::PhotoRunCallbacks cb;
        cb.addPhoto = [&](ts::PhotoLogData&& d, const std::string& n) {
            return writer.add(std::move(d), n);
        };
        const std::atomic<bool> abort{false};
        const ts::PhotoRunResult r = ts::RunPhotoLog(Table(), o, cb, abort);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
        if (r.copies != count) state.SkipWithError("not every photo was copied");
    }
    state.counters["photos"] = count;
    state.SetBytesProcessed(state.iterations() * count * (int64_t{5} << 20));
}

void RunOnce(benchmark::State& state, const PhotoFolder& photos, ts::PhotoLogFormat format,
             ts::PhotoTimeSource source, bool interpolate) {
    ts::PhotoLogWriter writer(format);
    const std::string fileName =
        QFile::encodeName(photos.dir.filePath("photolog.txt")).toStdString();
    ts::PhotoRunOptions o;
    o.photoPath = photos.photo();
    o.anchorRow = 1;
    o.timeSource = source;
    o.interpolate = interpolate;
    o.outputFile = QFile::decodeName(ts::PhotoLogWriter::outputFileName(fileName, format).c_str());
    ts::PhotoRunCallbacks cb;
    cb.addPhoto = [&](ts::PhotoLogData&& d, const std::string& n) {
        return writer.add(std::move(d), n);
    };
    const std::atomic<bool> abort{false};
    const ts::PhotoRunResult r = ts::RunPhotoLog(Table(), o, cb, abort);
    const std::string error = r.error.empty() ? writer.finish(fileName, false, {}) : r.error;
    if (!error.empty()) state.SkipWithError(error.c_str());
    if (r.added != kPhotos) state.SkipWithError("not every photo matched");
}

void BM_PhotoRun2000(benchmark::State& state) {
    if (Table().rowCount() < 100001) state.SkipWithError("the benchmark log did not load");
    const PhotoFolder photos;
    const auto format = static_cast<ts::PhotoLogFormat>(state.range(0));
    const auto source = static_cast<ts::PhotoTimeSource>(state.range(1));
    for (auto _ : state) RunOnce(state, photos, format, source, state.range(2) != 0);
}

constexpr int kAgisoft = static_cast<int>(ts::PhotoLogFormat::Agisoft);
constexpr int kKml = static_cast<int>(ts::PhotoLogFormat::Kml);
constexpr int kFile = static_cast<int>(ts::PhotoTimeSource::File);
constexpr int kExif = static_cast<int>(ts::PhotoTimeSource::Exif);

}  // namespace

// Arguments: format, time source, interpolation.
BENCHMARK(BM_PhotoRun2000)
    ->Args({kAgisoft, kFile, 0})
    ->Args({kKml, kFile, 0})
    ->Args({kAgisoft, kExif, 0})
    ->Args({kAgisoft, kExif, 1})
    ->Args({kKml, kExif, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GeotagCopies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
