#pragma once
// trackscope2-cli summary LOG... [--csv]: the flight summary of each log, or a logbook.
#include <ostream>
#include <string>
#include <string_view>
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

// A value of the block form on one line: a line break in a time cell, a fault text or a file
// name would otherwise start a line of its own ("points=..."), and a tab would look like the
// one after a fault's count. Tab, CR, LF and \ as \t, \r, \n and \\.
std::string BlockValue(std::string_view text);

int RunSummaryCommand(const std::vector<std::string>& logs, bool csv,
                      const ErrorCodeTexts* errorCodes, std::ostream& out, std::ostream& err);

}  // namespace ts
