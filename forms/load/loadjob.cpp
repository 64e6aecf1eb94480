/*
 * Drives one run as a state machine on the GUI thread, while the reading and the chart building
 * happen on other threads. start() hands the file to the LoadWorker; readDone() then either ends
 * the run or passes the new table to buildCharts(), which is where startCharts() joins in.
 * chartsDone() offers the results during Adopting and drops what was not taken before Done.
 * Cancelling only sets flags: the state changes once the work has really ended.
 */
#include "loadjob.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace ts {

LoadJob::LoadJob(QObject* parent) : QObject(parent) {
    // Worker reports are queued, so one may arrive after the read has ended; it must not move a
    // bar that already counts the charts.
    connect(&worker_, &LoadWorker::progress, this, [this](int value) {
        if (state_ == State::Reading) emit progress(value);
    });
    connect(&worker_, &LoadWorker::finished, this, &LoadJob::readDone);
    connect(&chartBuild_, &QFutureWatcherBase::finished, this, &LoadJob::chartsDone);
}

LoadJob::~LoadJob() {
    // Null until the first chart build. The abort comes before the wait, or the destructor would
    // sit through the whole build.
    if (chartAbort_) chartAbort_->store(true);
    // A future whose result was taken is reset and would never finish.
    if (chartBuild_.isRunning()) chartBuild_.waitForFinished();
    // The worker's own destructor stops and waits for the read.
}

bool LoadJob::running() const {
    // Adopting counts as running, so a slot called during the hand-over cannot start a run that
    // would wipe the results being taken.
    return state_ == State::Reading || state_ == State::BuildingCharts || state_ == State::Adopting;
}

void LoadJob::begin(bool readsFile, const QString& path, const Charts& charts) {
    cancelRequested_ = false;
    readsFile_ = readsFile;
    path_ = path;
    replaceCharts_ = charts.replaceShown;
    leftOut_ = charts.leftOut;
    // Also frees the log kept after a failed read.
    log_.reset();
    charts_.clear();
}

bool LoadJob::start(const QString& path, PipelineOptions options,
                    std::vector<ColumnStatistic> previousStatistics, Charts charts) {
    if (running()) return false;
    begin(true, path, charts);
    definitions_ = std::move(charts.definitions);
    worker_.start(QFile::encodeName(path).toStdString(), options, std::move(previousStatistics));
    // The worker's finished() arrives through the event loop, so readDone() cannot run before this
    // state is set.
    setState(State::Reading);
    emit progress(0);
    return true;
}

bool LoadJob::startCharts(const LogTable* table, Charts charts) {
    if (running()) return false;
    begin(false, QString(), charts);
    buildCharts(table, std::move(charts.definitions));
    return true;
}

void LoadJob::cancel() {
    if (state_ == State::Reading) {
        cancelRequested_ = true;
        worker_.cancel();
    } else if (state_ == State::BuildingCharts) {
        cancelRequested_ = true;
        chartAbort_->store(true);
    }
}

void LoadJob::readDone() {
    if (state_ != State::Reading) return;
    log_ = worker_.takeResult();
    // A read that ended just as the cancel came is dropped all the same.
    if (cancelRequested_ || (log_ && log_->load.status == LoadStatus::Cancelled)) {
        log_.reset();
        setState(State::Cancelled);
    } else if (!log_ || !log_->ok()) {
        setState(State::Failed);
    } else {
        // The build reads the table inside log_, which therefore has to stay in place until
        // chartsDone().
        buildCharts(&log_->load.table, std::move(definitions_));
    }
    definitions_.clear();
}

void LoadJob::buildCharts(const LogTable* table, std::vector<ChartDefinition> definitions) {
    // A fresh flag for each build, shared with its thread, so an earlier cancel cannot stop this
    // one.
    chartAbort_ = std::make_shared<std::atomic<bool>>(false);
    auto last = std::make_shared<std::atomic<int>>(-1);
    // Reports cross to the GUI thread only when the bar would move.
    auto report = [this, last](long long done, long long total) {
        // 1 of 3 done gives 1 * 1000 / 3 = 333; a total of 0 gives 0 instead of a division by
        // zero.
        const int value = total > 0 ? static_cast<int>(done * kProgressMax / total) : 0;
        if (last->exchange(value) == value) return;
        QMetaObject::invokeMethod(
            this,
            [this, value] {
                if (state_ == State::BuildingCharts) emit progress(value);
            },
            Qt::QueuedConnection);
    };
    chartBuild_.setFuture(QtConcurrent::run(
        [table, definitions = std::move(definitions), report, abort = chartAbort_] {
            return BuildCharts(*table, definitions, [&](long long done, long long total) {
                report(done, total);
                return !abort->load();
            });
        }));
    setState(State::BuildingCharts);
    emit progress(0);
}

void LoadJob::chartsDone() {
    if (state_ != State::BuildingCharts) return;
    if (cancelRequested_) {
        log_.reset();
        setState(State::Cancelled);
        return;
    }
    // Moved out: result() would copy every series, and the future would keep its copy too.
    charts_ = chartBuild_.future().takeResult();
    // Slots connected directly run inside this call and take the log and the charts here; the
    // lines below free the rest.
    setState(State::Adopting);
    log_.reset();
    charts_.clear();
    setState(State::Done);
}

void LoadJob::setState(State state) {
    // Stored before the signal, so that slots asking state() or running() get the new answer.
    state_ = state;
    emit stateChanged(state);
}

}  // namespace ts
