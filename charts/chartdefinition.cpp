#include "chartdefinition.h"

namespace ts {
namespace {

struct FlagBit {
    const char* ident;
    int position;
};
// Single bits of "NCFlag" that flags charts may name directly.
constexpr FlagBit kFlagBits[] = {{"PH", 1002}, {"CH", 1004}, {"Manual", 1064}, {"GPS_OK", 1128}};

// The window has not been drawn when the limits are applied, so an automatic axis still
// spans 0..0: each limit is tested against 0 or the opposite limit set just before.
AxisLimits ReadAxisLimits(const IniFile& ini, const std::string& s) {
    AxisLimits l;
    if (ini.value(s, "ChartYMax")) {
        const int v = ini.readInteger(s, "ChartYMax", 1000);
        if (v > 0) l.yMax = v;
    }
    if (ini.value(s, "ChartYMin")) {
        const int v = ini.readInteger(s, "ChartYMin", 0);
        if (v < l.yMax.value_or(0)) l.yMin = v;
    }
    if (ini.value(s, "ChartXMin")) {
        const int v = ini.readInteger(s, "ChartXMin", 0);
        if (v < 0) l.xMin = v;
    }
    if (ini.value(s, "ChartXMax")) {
        const int v = ini.readInteger(s, "ChartXMax", 1000);
        if (v > l.xMin.value_or(0)) l.xMax = v;
    }
    if (ini.value(s, "ChartXInvert")) l.xInverted = ini.readInteger(s, "ChartXInvert", 0) != 0;
    return l;
}

}  // namespace

ColouringMode ColouringModeOf(const std::string& extra) {
    if (extra == "OUT1") return ColouringMode::Out1;
    if (extra == "OUT2") return ColouringMode::Out2;
    if (extra == "OUT12") return ColouringMode::Out12;
    if (extra == "WPEvent") return ColouringMode::WpEvent;
    if (extra == "OUT2WPEvent") return ColouringMode::Out2WpEvent;
    return ColouringMode::None;
}

std::vector<ChartDefinition> ReadChartDefinitions(const IniFile& ini) {
    std::vector<ChartDefinition> charts;
    int seriesLeft = kMaxSeriesPerFile;
    for (int p = 1; p <= kMaxCharts && seriesLeft > 0; ++p) {
        ChartDefinition c;
        c.section = "Chart" + std::to_string(p);
        if (!ini.hasSection(c.section)) break;
        const std::string& s = c.section;
        c.x = ini.readString(s, "ChartX", "");
        c.type = ini.readString(s, "ChartType", "Line");
        if (!c.x.empty()) {
            c.xField = ini.readInteger(s, "ChartXPosition", 0);
            c.mode = ColouringModeOf(ini.readString(s, "ChartExtra", ""));
        }
        for (int n = 1; seriesLeft > 0; ++n, --seriesLeft) {
            const std::string prefix = "Series" + std::to_string(n);
            const auto ident = ini.value(s, prefix + "Ident");
            if (!ident) break;
            SeriesDefinition d;
            d.ident = *ident;
            d.title = ini.readString(s, prefix + "Name", d.ident);
            d.position = ini.readInteger(s, prefix + "Position", 0);
            if (c.type == "Flags") {
                d.title = d.ident;
                for (const FlagBit& f : kFlagBits)
                    if (d.ident == f.ident) {
                        d.ident = "NCFlag";
                        d.position = f.position;
                    }
            }
            c.series.push_back(std::move(d));
        }
        c.name = ini.readString(s, "ChartName", s);
        c.limits = ReadAxisLimits(ini, s);
        charts.push_back(std::move(c));
    }
    return charts;
}

}  // namespace ts
