/*
 * Keeps the shown log and lets a LoadJob prepare the next one beside it. load() and buildCharts()
 * gather options and chart definitions and start the job; jobStateChanged() then swaps in the new
 * log at Adopting or records why the read failed, before it passes the state on. The job's threads
 * read the error codes, check settings and shown table of this object, so these must hold still
 * while a run works.
 */
#include "shownlog.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "chartdefinition.h"
#include "chartfiles.h"
#include "datafiles.h"

namespace ts {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// An empty file name gives no definitions, and the run still goes its normal way. The note on what
// was left out begins with the file's name, so the user knows where to look.
LoadJob::Charts ChartsOf(const QString& definitionFile, bool replaceShown) {
    LoadJob::Charts charts;
    if (!definitionFile.isEmpty()) {
        std::string leftOut;
        charts.definitions =
            ReadChartDefinitions(IniFile::load(LocalPath(definitionFile)), &leftOut);
        if (!leftOut.empty())
            charts.leftOut =
                QFileInfo(definitionFile).fileName() + ": " + QString::fromStdString(leftOut);
    }
    charts.replaceShown = replaceShown;
    return charts;
}

}  // namespace

ShownLog::ShownLog(QObject* parent) : QObject(parent), job_(std::make_unique<LoadJob>()) {
    connect(job_.get(), &LoadJob::progress, this, &ShownLog::progress);
    connect(job_.get(), &LoadJob::stateChanged, this, &ShownLog::jobStateChanged);
}

// Ends the job, and with it its threads, while the other members are all still there.
ShownLog::~ShownLog() { job_.reset(); }

void ShownLog::loadDataFiles() {
    if (const std::string codes = FindDataFile("errorcodes.txt"); !codes.empty())
        errorCodes_ = ErrorCodeTexts::load(codes);
    if (const std::string hints = FindDataFile("headerhint.txt"); !hints.empty())
        headerHints_ = HeaderHints::load(hints);
    std::string problems;
    checkSettings_ = CheckSettings::load({}, &problems);
    checkFileProblems_ = QString::fromStdString(problems).trimmed();
}

void ShownLog::setChecksumTest(bool on, quint16 seed) {
    checksum_ = on;
    checksumSeed_ = seed;
}

QString ShownLog::DefaultChartFile() {
    for (const std::string& folder : DataFolders())
        if (QString path = QString::fromStdString(ts::DefaultChartFile(folder)); !path.isEmpty())
            return path;
    return {};
}

// The options hold the addresses of members, so they must not outlive this object, and
// loadDataFiles() must not run while a load uses them.
PipelineOptions ShownLog::pipelineOptions() const {
    PipelineOptions options;
    options.checksum = {checksum_, checksumSeed_};
    options.errorCodes = &errorCodes_;
    options.summary = true;
    options.checks = &checkSettings_;
    return options;
}

LoadJob::Charts ShownLog::DefaultCharts() { return ChartsOf(DefaultChartFile(), true); }

bool ShownLog::load(const QString& path) {
    // Asked before the definition file is read, so a refused call does no file work. The
    // statistics are passed as a copy and the shown log keeps its own.
    if (running()) return false;
    return job_->start(path, pipelineOptions(), log_.statistics, DefaultCharts());
}

bool ShownLog::buildCharts(const QString& definitionFile, bool replaceShown) {
    if (running()) return false;
    // The job reads the shown table in place; load() refuses to start meanwhile, so no new log can
    // replace it.
    return job_->startCharts(&log_.load.table, ChartsOf(definitionFile, replaceShown));
}

bool ShownLog::working() const {
    return job_->state() == LoadJob::State::Reading ||
           job_->state() == LoadJob::State::BuildingCharts;
}

void ShownLog::jobStateChanged(LoadJob::State state) {
    // A chart build for the shown log brings no new log, so it leaves log, path and failure alone.
    if (job_->readsFile()) {
        if (state == LoadJob::State::Adopting) adopt();
        if (state == LoadJob::State::Failed) noteFailure();
    }
    emit stateChanged(state);
}

void ShownLog::adopt() {
    std::unique_ptr<LoadedLog> loaded = job_->takeLog();
    // Views must drop the old table before the assignment below destroys it. Path and fault walk
    // follow before logChanged(), so its listeners find everything matching the new log.
    emit logAboutToChange();
    log_ = std::move(*loaded);
    path_ = job_->fileName();
    missingFile_ = false;
    walk_ = log_.errorLines.walkOrder();
    emit logChanged();
}

void ShownLog::noteFailure() {
    const LoadedLog* loaded = job_->log();
    failure_ = {};
    failure_.path = job_->fileName();
    if (loaded && loaded->load.status == LoadStatus::NotFound) {
        failure_.notFound = true;
        // With a log shown its own file name stays; the first load has none.
        if (!hasLog()) missingFile_ = true;
    } else {
        // Without any log from the read there is no error text to quote, hence the general words.
        failure_.text = QString::fromStdString(loaded ? loaded->load.error : "load failed");
    }
}

ShownLog::ChecksumReport ShownLog::checksumReport() const {
    return {QString::fromStdString(log_.checksum.error), log_.checksum.verdict};
}

std::optional<std::pair<int, int>> ShownLog::faultPosition(int row) const {
    // Needs the walk sorted by row. The smallest second field sorts ahead of the row's faults, so
    // the search lands on the first of them. With faults in rows 10, 25, 25 and 40, row 25 gives
    // (2, 4); row 30 lands on 40 and gives none.
    const auto it = std::lower_bound(walk_.begin(), walk_.end(),
                                     ErrorLine{row, std::numeric_limits<int>::min()});
    if (it == walk_.end() || it->row != row) return std::nullopt;
    return std::make_pair(static_cast<int>(it - walk_.begin()) + 1, static_cast<int>(walk_.size()));
}

}  // namespace ts
