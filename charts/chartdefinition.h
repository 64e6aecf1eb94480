#pragma once
// What a chart definition file asks for, read into plain data: charts, their series, the
// colouring mode and the axis limits that apply to a window that has not been drawn yet.
#include <optional>
#include <string>
#include <vector>

#include "inifile.h"

namespace ts {

enum class ColouringMode { None = 0, Out1 = 1, Out2 = 2, Out12 = 3, WpEvent = 4, Out2WpEvent = 5 };

struct SeriesDefinition {
    std::string title;
    std::string ident;  // log-table column of the y values
    int position = 0;   // <=0 whole cell, 1..1000 field, >1000 bit mask position-1000
};

struct AxisLimits {
    std::optional<double> yMin, yMax, xMin, xMax;  // none: automatic
    bool xInverted = false;
};

struct ChartDefinition {
    std::string section;  // "Chart1", ...
    std::string name;     // ChartName, or the section name
    std::string type;     // "Line", "Point", "Flags", "LineExt" (anything else builds nothing)
    std::string x;        // X column, empty: the row number
    int xField = 0;
    ColouringMode mode = ColouringMode::None;
    std::vector<SeriesDefinition> series;
    AxisLimits limits;
};

ColouringMode ColouringModeOf(const std::string& chartExtra);

// A file can ask for more windows and series than a screen or the memory holds (100,000
// sections): reading stops at these, as if the file ended there, and says what it left out.
inline constexpr int kMaxCharts = 64;
inline constexpr int kMaxSeriesPerFile = 128;

// Charts Chart1, Chart2, ... up to the first missing section, with the Flags translation done.
// `leftOut`, when given, becomes the note on what the limits left out ("only the first 64
// charts and 128 series are read; left out: Series3 to Series9 of Chart40, Chart41 to
// Chart70"), or empty.
std::vector<ChartDefinition> ReadChartDefinitions(const IniFile& ini,
                                                  std::string* leftOut = nullptr);

}  // namespace ts
