/*
 * Runs a logbook scan on a pool thread and reports back through signals on the job's own thread.
 * start() hands copies of its arguments to run(), which posts the known flights and the progress
 * as queued calls and returns a Result. The future watcher then stores that Result and emits
 * finished(). The two threads share the atomic cancel flag, which the scan is given by pointer.
 */
#include "logbookscanjob.h"

#include <QtConcurrent/QtConcurrentRun>

#include "logbookdb.h"

namespace ts {

LogbookScanJob::LogbookScanJob(const CheckSettings* checks, const ErrorCodeTexts* errorCodes,
                               QObject* parent)
    : QObject(parent), checks_(checks), errorCodes_(errorCodes) {
    connect(&watcher_, &QFutureWatcher<Result>::finished, this, [this] {
        // Stored before the signal, so slots of finished() can already read result().
        result_ = watcher_.result();
        emit finished();
    });
}

LogbookScanJob::~LogbookScanJob() {
    cancel();
    watcher_.waitForFinished();
}

bool LogbookScanJob::start(const std::string& dbPath, const std::vector<std::string>& folders) {
    if (running()) return false;
    // Clears a cancel left from an earlier scan, which would otherwise stop this one at once.
    cancel_.store(false);
    watcher_.setFuture(QtConcurrent::run(
        [this, dbPath, folders] { return run(std::move(dbPath), std::move(folders)); }));
    return true;
}

LogbookScanJob::Result LogbookScanJob::run(std::string dbPath, std::vector<std::string> folders) {
    Result out;
    try {
        LogbookDb db = LogbookDb::open(dbPath, &out.notes);
        auto known = std::make_shared<std::vector<LogbookFlight>>(db.flights());
        // This runs on the pool thread, so the signal is posted to the job's thread. The shared
        // pointer keeps the list alive until that call is handled.
        QMetaObject::invokeMethod(
            this, [this, known] { emit flightsKnown(*known); }, Qt::QueuedConnection);
        if (!folders.empty() && !cancel_.load()) {
            ScanOptions options;
            options.checks = checks_;
            options.errorCodes = errorCodes_;
            options.cancel = &cancel_;
            options.progress = [this](size_t done, size_t total) {
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total] {
                        emit progress(static_cast<int>(done), static_cast<int>(total));
                    },
                    Qt::QueuedConnection);
            };
            out.report = ScanLogbook(folders, db, options);
            out.flights = db.flights();
        } else {
            out.report.cancelled = cancel_.load();
            out.flights = *known;
        }
    } catch (const LogbookError& e) {
        // The flights are filled in last, so after an error they are empty.
        out.error = e.what();
    }
    return out;
}

}  // namespace ts
