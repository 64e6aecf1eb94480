#pragma once
// trackscope2-cli plot: charts of a definition file drawn into image files, as the chart
// windows draw them.
#include <ostream>

#include "clicommon.h"

namespace ts {

// Prints the files written with --all to `out`; throws UsageError.
int RunPlotCommand(const Args& a, std::ostream& out, std::ostream& err);

}  // namespace ts
