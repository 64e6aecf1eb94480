#pragma once
// trackscope2-cli report: the flight report of a log as one PDF, as the window writes it.
#include <ostream>

#include "clicommon.h"

namespace ts {

// Throws UsageError.
int RunReportCommand(const Args& a, std::ostream& out, std::ostream& err);

}  // namespace ts
