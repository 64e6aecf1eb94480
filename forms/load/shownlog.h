#pragma once
// The log the window shows and the one load or chart build under way: the LoadJob, the shown
// log and its path, the texts its cells are read with (error codes, header hints) and the walk
// of its faults. A new log replaces the shown one only once it is read and charted; a failed or
// cancelled load leaves it as it was. No widgets: what is here the window turns into views,
// menus and message boxes.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "errorcodetexts.h"
#include "headerhints.h"
#include "loadjob.h"
#include "logpipeline.h"

namespace ts {

class ShownLog : public QObject {
    Q_OBJECT
  public:
    // Why the last load of a file failed.
    struct Failure {
        bool notFound = false;  // no readable file at the path: kNotFoundText says so
        QString path;
        QString text;  // otherwise what went wrong
    };
    // What the checksum test found, for the window to say.
    struct ChecksumReport {
        QString note;  // a message beside the verdict (a test that could not run), or empty
        ChecksumVerdict verdict = ChecksumVerdict::None;
    };

    explicit ShownLog(QObject* parent = nullptr);
    // Stops and waits for the job's work, which reads the shown table and the error codes.
    ~ShownLog() override;

    // "errorcodes.txt", "headerhint.txt" and the flight check's thresholds (checks.ini) from
    // the data folders; a missing file gives none, the thresholds their defaults.
    void loadDataFiles();
    // What a checks.ini got wrong, a line each; empty when nothing.
    const QString& checkFileProblems() const { return checkFileProblems_; }
    void setChecksumTest(bool on, quint16 seed);
    bool checksumTest() const { return checksum_; }

    // Reads `path`, then builds the charts of the default definition file from its table.
    // False, changing nothing, while a run is going.
    bool load(const QString& path);
    // Charts of one definition file for the shown log (empty: none); `replaceShown` for those
    // that take the place of the windows on screen.
    bool buildCharts(const QString& definitionFile, bool replaceShown);
    void cancel() { job_->cancel(); }
    // The default chart definition file of the data folders, or empty.
    static QString DefaultChartFile();
    // What a load of the shown log's kind reads with, and the charts it builds: a compared
    // flight is loaded as the shown one is.
    PipelineOptions pipelineOptions() const;
    static LoadJob::Charts DefaultCharts();
    const CheckSettings& checkSettings() const { return checkSettings_; }

    LoadJob& job() { return *job_; }
    const LoadJob& job() const { return *job_; }
    // From the start of a run until its end or until the window takes its result.
    bool running() const { return job_->running(); }
    // Reading or building charts: the shown table may be handed over at any moment.
    bool working() const;

    const LoadedLog& log() const { return log_; }
    const LogTable& table() const { return log_.load.table; }
    // Empty until a log is shown.
    const QString& path() const { return path_; }
    bool hasLog() const { return !path_.isEmpty(); }
    // No log shown, and an open named a file that is not there: what needs the log's file waits
    // for a log.
    bool missingFile() const { return missingFile_; }
    // Of the last load that ended as Failed.
    const Failure& failure() const { return failure_; }
    ChecksumReport checksumReport() const;

    // Their addresses stay for the life of the object.
    const ErrorCodeTexts& errorCodes() const { return errorCodes_; }
    const HeaderHints& headerHints() const { return headerHints_; }

    // The logged faults in the order Prev and Next walk them, made once per log.
    const std::vector<ErrorLine>& faultWalk() const { return walk_; }
    // (k, M) when the k-th of the M faults of the walk is the first one in `row`.
    std::optional<std::pair<int, int>> faultPosition(int row) const;

  signals:
    // The job's states; at Adopting the new log is already the shown one.
    void stateChanged(ts::LoadJob::State state);
    void progress(int value);
    // Around the hand-over of a new log: views let go of the old table before it goes, and
    // take the new one after.
    void logAboutToChange();
    void logChanged();

  private:
    void jobStateChanged(LoadJob::State state);
    void adopt();
    void noteFailure();

    LoadedLog log_;
    QString path_;
    ErrorCodeTexts errorCodes_;
    HeaderHints headerHints_;
    CheckSettings checkSettings_;
    QString checkFileProblems_;
    std::vector<ErrorLine> walk_;
    Failure failure_;
    bool missingFile_ = false;
    bool checksum_ = false;
    quint16 checksumSeed_ = 0;
    // Last, so it goes first: its threads read the members above.
    std::unique_ptr<LoadJob> job_;
};

}  // namespace ts
