#pragma once
// trackscope2-cli plot: charts of a definition file drawn into image files, as the chart
// windows draw them.
#include <ostream>
#include <string>
#include <vector>

namespace ts {

// `raw` starts with "plot". Prints the files written with --all to `out`; throws UsageError.
int RunPlotCommand(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err);

}  // namespace ts
