#pragma once
// One load of a log, from reading the file to the window taking it over, or one build of
// charts for the log already shown. The work runs off the GUI thread; the job owns the new
// log until it is taken and reports by stateChanged() and progress(). Showing any of it is
// the window's part.
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "chartdefinition.h"
#include "chartseries.h"
#include "loadworker.h"
#include "logpipeline.h"

namespace ts {

class LoadJob : public QObject {
    Q_OBJECT
  public:
    // Idle -> Reading -> BuildingCharts -> Adopting -> Done, or Failed or Cancelled; a chart
    // build for the shown log starts at BuildingCharts. Done, Failed and Cancelled stay until
    // the next run.
    enum class State { Idle, Reading, BuildingCharts, Adopting, Done, Failed, Cancelled };
    Q_ENUM(State)
    static constexpr int kProgressMax = LoadWorker::kProgressMax;

    struct Charts {
        std::vector<ChartDefinition> definitions;
        bool replaceShown = true;  // the new windows take the place of those on screen
        QString leftOut;           // what the definition file's limits left out, for the user
    };

    explicit LoadJob(QObject* parent = nullptr);
    // Stops and waits for the work, which refers to the job's log; reports nothing more.
    ~LoadJob() override;

    // Reads `path`, then builds `charts` from its table. False, changing nothing, while a run
    // is going.
    bool start(const QString& path, PipelineOptions options,
               std::vector<ColumnStatistic> previousStatistics, Charts charts);
    // Charts of a log already shown; `table` must stay as it is until the run ends.
    bool startCharts(const LogTable* table, Charts charts);
    // A run still working ends as Cancelled once its thread has stopped; from Adopting on
    // there is nothing left to stop.
    void cancel();

    State state() const { return state_; }
    bool running() const;
    bool readsFile() const { return readsFile_; }
    const QString& fileName() const { return path_; }
    bool replacesCharts() const { return replaceCharts_; }
    // The new log from the end of the read until it is taken; after Failed, the failure
    // (null when the read gave no result at all).
    const LoadedLog* log() const { return log_.get(); }
    // During Adopting: what the window takes over. Whatever is left goes at Done.
    std::unique_ptr<LoadedLog> takeLog() { return std::move(log_); }
    std::vector<ChartData> takeCharts() { return std::move(charts_); }
    // The note on the definitions that the limits left out of the charts being built.
    const QString& chartsLeftOut() const { return leftOut_; }

  signals:
    void stateChanged(ts::LoadJob::State state);
    void progress(int value);  // 0..kProgressMax for the read, then again for the charts

  private:
    void readDone();
    void buildCharts(const LogTable* table, std::vector<ChartDefinition> definitions);
    void chartsDone();
    void begin(bool readsFile, const QString& path, const Charts& charts);
    void setState(State state);

    LoadWorker worker_;
    QFutureWatcher<std::vector<ChartData>> chartBuild_;
    std::shared_ptr<std::atomic<bool>> chartAbort_;
    State state_ = State::Idle;
    bool cancelRequested_ = false;
    bool readsFile_ = false;
    bool replaceCharts_ = true;
    QString leftOut_;
    QString path_;
    std::vector<ChartDefinition> definitions_;  // of a file load, until its read is done
    std::unique_ptr<LoadedLog> log_;
    std::vector<ChartData> charts_;
};

}  // namespace ts
