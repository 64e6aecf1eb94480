#pragma once
// The "charts" subcommand's report: one line per chart and per series, tab-separated.
#include <ostream>
#include <vector>

#include "chartseries.h"

namespace ts {

void WriteChartReport(const std::vector<ChartData>& charts, std::ostream& out);

}  // namespace ts
