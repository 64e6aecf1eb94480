#pragma once
// The chart definition files beside the program: the "Chart*.ini" list and the default file.
#include <string>
#include <vector>

namespace ts {

// Full paths of the files in `folder` whose names match "Chart*.ini" in any letter case,
// in the order the file system lists them.
std::vector<std::string> ListChartFiles(const std::string& folder);

// "CHARTS.INI" of `folder` in any letter case; empty when there is none.
std::string DefaultChartFile(const std::string& folder);

// Whether a listed file gets an entry under "Select chart files": all but "Charts.ini" as spelled.
bool OfferedInChartMenu(const std::string& path);

}  // namespace ts
