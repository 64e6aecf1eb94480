#pragma once
// trackscope2-cli summary LOG... [--csv]: the flight summary of each log, or a logbook.
#include <ostream>
#include <string>
#include <vector>

#include "flightsummary.h"

namespace ts {

class ErrorCodeTexts;

// The keys in output order; the fault lines follow "faults" in the block form only.
const std::vector<std::string>& SummaryKeys();
// The values of SummaryKeys() for one log: C-locale numbers, empty where none could be found.
std::vector<std::string> SummaryValues(const std::string& log, const FlightSummary& s);
// One log's block of "key=value" lines, and its logbook line, each with its line ends.
std::string SummaryBlock(const std::string& log, const FlightSummary& s);
std::string SummaryCsvRow(const std::string& log, const FlightSummary& s);

int RunSummaryCommand(const std::vector<std::string>& logs, bool csv,
                      const ErrorCodeTexts* errorCodes, std::ostream& out, std::ostream& err);

}  // namespace ts
