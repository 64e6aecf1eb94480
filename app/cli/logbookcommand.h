#pragma once
// trackscope2-cli logbook DIR... [--db FILE] [--csv] [--trends]: the logbook of the logs below
// the folders, kept in a database between runs.
#include <ostream>
#include <string>
#include <vector>

#include "logbookflight.h"

namespace ts {

class CheckSettings;
class ErrorCodeTexts;

struct LogbookCommandOptions {
    std::vector<std::string> folders;
    std::string db;  // the database file
    bool csv = false;
    bool trends = false;
};

// The --csv form's header and one flight's line, each with its line end.
std::string LogbookCsvHeader();
std::string LogbookCsvRow(const LogbookFlight& f);

// 0, 1 when a log, a folder or the database could not be read.
int RunLogbookCommand(const LogbookCommandOptions& options, const CheckSettings& settings,
                      const ErrorCodeTexts* errorCodes, std::ostream& out, std::ostream& err);

}  // namespace ts
