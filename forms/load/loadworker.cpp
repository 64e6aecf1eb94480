/*
 * Runs the load pipeline on a pool thread and brings its result back to the thread of this object.
 * start() gives the run its own copies of path, options and statistics, plus a shared cancel flag;
 * progress returns as queued calls. When the future ends, collect() keeps the result and emits
 * finished(), after which takeResult() hands it out once.
 */
#include "loadworker.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

namespace ts {

LoadWorker::LoadWorker(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<std::shared_ptr<LoadedLog>>::finished, this,
            &LoadWorker::collect);
}

LoadWorker::~LoadWorker() {
    cancel();
    watcher_.waitForFinished();
}

void LoadWorker::cancel() {
    // Null before the first load. After a load has ended this touches only its old flag, as
    // start() makes a new one.
    if (cancel_) cancel_->store(true);
}

int LoadWorker::progressValue(PipelineStage stage, double fraction) {
    struct Span {
        int from, to;
    };
    // Indexed by the stage's number, so the order must match PipelineStage. The second stage at
    // 0.5 gives 700 + 200 * 0.5 = 800.
    static constexpr Span kSpans[] = {{0, 700}, {700, 900}, {900, 950}, {950, 1000}};
    const Span s = kSpans[static_cast<int>(stage)];
    fraction = std::clamp(fraction, 0.0, 1.0);
    return s.from + static_cast<int>((s.to - s.from) * fraction);
}

void LoadWorker::start(const std::string& path, PipelineOptions options,
                       std::vector<ColumnStatistic> previousStatistics) {
    // A second start is dropped silently, with no finished() of its own.
    if (running_) return;
    running_ = true;
    result_.reset();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto last = std::make_shared<std::atomic<int>>(-1);
    // Reports cross to the GUI thread only when the bar would move.
    auto report = [this, last](PipelineStage stage, double fraction) {
        const int value = progressValue(stage, fraction);
        if (last->exchange(value) == value) return;
        QMetaObject::invokeMethod(
            this, [this, value] { emit progress(value); }, Qt::QueuedConnection);
    };
    watcher_.setFuture(QtConcurrent::run(
        [path, options, stats = std::move(previousStatistics), report, flag = cancel_]() mutable {
            options.cancel = flag.get();  // the flag lives as long as this run
            auto log = std::make_shared<LoadedLog>();
            // An exception becomes a Failed log with the path in its text, so the caller handles
            // it like any other failed load.
            try {
                *log = RunLoadPipeline(path, options, std::move(stats), report);
            } catch (const std::exception& e) {
                log->load.status = LoadStatus::Failed;
                log->load.error = path + ": " + e.what();
            }
            return log;
        }));
}

void LoadWorker::collect() {
    if (!running_) return;
    // Cleared before finished(), so that a slot may start the next load at once.
    running_ = false;
    // A future without a result leaves null, which takeResult() passes on.
    result_ = watcher_.future().resultCount() > 0 ? watcher_.result() : nullptr;
    emit finished();
}

std::unique_ptr<LoadedLog> LoadWorker::takeResult() {
    if (!result_) return nullptr;
    // The watcher's future still shares the object, so its contents are moved out rather than the
    // pointer. A second call returns null.
    auto out = std::make_unique<LoadedLog>(std::move(*result_));
    result_.reset();
    return out;
}

}  // namespace ts
