#pragma once
// Runs the headless stages of a load on a worker thread and hands the result back on the
// GUI thread. One load at a time.
#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "logpipeline.h"

namespace ts {

class LoadWorker : public QObject {
    Q_OBJECT
  public:
    static constexpr int kProgressMax = 1000;

    explicit LoadWorker(QObject* parent = nullptr);
    // Cancels and waits for a running load: its result refers to nothing of ours, but the
    // thread must end.
    ~LoadWorker() override;

    void start(const std::string& path, PipelineOptions options,
               std::vector<ColumnStatistic> previousStatistics);
    // Stops a running load soon; it still ends with finished(), its result Cancelled.
    void cancel();
    // The finished load; valid once after finished().
    std::unique_ptr<LoadedLog> takeResult();

    // Share of the bar each stage fills, in the order they run.
    static int progressValue(PipelineStage stage, double fraction);

  signals:
    void progress(int value);  // 0..kProgressMax
    void finished();

  private:
    void collect();

    QFutureWatcher<std::shared_ptr<LoadedLog>> watcher_;
    std::shared_ptr<LoadedLog> result_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool running_ = false;
};

}  // namespace ts
