#pragma once
// Bringing the logbook up to date with folders of logs: every ".gpx" (in any case) below them
// is looked at; a new or changed log is read (a log to a core), a moved one keeps its row, an
// unchanged one is not read again, and a row whose log is not found this time stays.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "logbookdb.h"

namespace ts {

class CheckSettings;
class ErrorCodeTexts;

// The log files below the folders, recursively (links to files followed, links to folders
// not), as absolute paths, sorted, each once. A folder that is not there goes to `missing`.
std::vector<std::string> FindLogs(const std::vector<std::string>& folders,
                                  std::vector<std::string>* missing = nullptr);

struct ScanOptions {
    const CheckSettings* checks = nullptr;  // null: the defaults
    const ErrorCodeTexts* errorCodes = nullptr;
    // Set by another thread: no further log is read; what was read is kept.
    const std::atomic<bool>* cancel = nullptr;
    // Logs read of those to read, after each; on the scanning thread.
    std::function<void(size_t done, size_t total)> progress;
};

struct ScanReport {
    size_t found = 0;      // log files below the folders
    size_t unchanged = 0;  // known, same size and time: not read
    size_t moved = 0;      // known by their fingerprint at another path that is gone: not read
    size_t copies = 0;     // the same log as another that is still there: left out
    std::vector<std::string> readLogs;  // read (new or changed), in order, failed ones too
    std::vector<std::string> failed;    // could not be read: kept out of the logbook
    std::vector<std::string> missingFolders;
    std::string said;  // what the loads said on their way, a line each, the failures' too
    bool cancelled = false;
};

// Throws LogbookError when the database cannot be read or written.
ScanReport ScanLogbook(const std::vector<std::string>& folders, LogbookDb& db,
                       const ScanOptions& options = {});

}  // namespace ts
