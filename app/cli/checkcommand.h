#pragma once
// trackscope2-cli check LOG... [--json] [--thresholds FILE] [--strict]: the flight check of
// each log, a block of lines or one JSON document.
#include <ostream>
#include <string>
#include <vector>

#include "flightcheck.h"

namespace ts {

class ErrorCodeTexts;

struct CheckCommandOptions {
    bool json = false;
    bool strict = false;  // the exit status tells the worst verdict: 3 warn, 4 fail
};

// One log's block: "log=", "verdict=" and a line "<id>\t<verdict>\t<finding>" a check.
std::string CheckBlock(const std::string& log, const FlightCheck& check);
// One log's JSON object.
std::string CheckJson(const std::string& log, const FlightCheck& check);

int RunCheckCommand(const std::vector<std::string>& logs, const CheckCommandOptions& options,
                    const CheckSettings& settings, const ErrorCodeTexts* errorCodes,
                    std::ostream& out, std::ostream& err);

}  // namespace ts
