#pragma once
// One scan of the logbook's folders off the GUI thread: the database is opened there, its known
// flights are handed over first (the table is usable while the rest runs), then the folders
// are scanned with progress and a cancel, and the flights handed over again.
#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "logbookflight.h"
#include "logbookscan.h"

namespace ts {

class CheckSettings;
class ErrorCodeTexts;

class LogbookScanJob : public QObject {
    Q_OBJECT
  public:
    struct Result {
        ScanReport report;
        std::string notes;  // the database set aside and rebuilt, said so
        std::string error;  // the database could not be used; empty when it could
        std::vector<LogbookFlight> flights;
    };

    // The settings and texts outlive the job.
    LogbookScanJob(const CheckSettings* checks, const ErrorCodeTexts* errorCodes,
                   QObject* parent = nullptr);
    // Cancels and waits: the work refers to the job.
    ~LogbookScanJob() override;

    // False, changing nothing, while a scan runs. No folders: the known flights only.
    bool start(const std::string& dbPath, const std::vector<std::string>& folders);
    void cancel() { cancel_.store(true); }
    bool running() const { return watcher_.isRunning(); }
    // Of the last scan, after finished().
    const Result& result() const { return result_; }

  signals:
    // The flights the database held before the scan.
    void flightsKnown(const std::vector<ts::LogbookFlight>& flights);
    // Logs read of those to read.
    void progress(int done, int total);
    void finished();

  private:
    Result run(std::string dbPath, std::vector<std::string> folders);

    const CheckSettings* checks_;
    const ErrorCodeTexts* errorCodes_;
    std::atomic<bool> cancel_{false};
    QFutureWatcher<Result> watcher_;
    Result result_;
};

}  // namespace ts
