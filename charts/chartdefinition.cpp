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

std::string ChartSection(int p) { return "Chart" + std::to_string(p); }
std::string SeriesIdent(int n) { return "Series" + std::to_string(n) + "Ident"; }

// "Chart4" or "Chart4 to Chart9", and the like for series.
std::string Run(const std::string& name, int first, int last) {
    std::string text = name + std::to_string(first);
    if (last > first) text += " to " + name + std::to_string(last);
    return text;
}

// What the limits left out after chart `p`, whose series ended at `n` (the first one not
// read, 0 when it was read whole).
std::string LeftOut(const IniFile& ini, int p, int n) {
    std::string parts;
    if (n > 0 && ini.value(ChartSection(p), SeriesIdent(n))) {
        int last = n;
        while (ini.value(ChartSection(p), SeriesIdent(last + 1))) ++last;
        parts = Run("Series", n, last) + " of " + ChartSection(p);
    }
    if (ini.hasSection(ChartSection(p + 1))) {
        int last = p + 1;
        while (ini.hasSection(ChartSection(last + 1))) ++last;
        parts += (parts.empty() ? "" : ", ") + Run("Chart", p + 1, last);
    }
    if (parts.empty()) return {};
    return "only the first " + std::to_string(kMaxCharts) + " charts and " +
           std::to_string(kMaxSeriesPerFile) + " series are read; left out: " + parts;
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

std::vector<ChartDefinition> ReadChartDefinitions(const IniFile& ini, std::string* leftOut) {
    std::vector<ChartDefinition> charts;
    if (leftOut) leftOut->clear();
    int seriesLeft = kMaxSeriesPerFile;
    for (int p = 1; p <= kMaxCharts && seriesLeft > 0; ++p) {
        ChartDefinition c;
        c.section = ChartSection(p);
        if (!ini.hasSection(c.section)) break;
        const std::string& s = c.section;
        c.x = ini.readString(s, "ChartX", "");
        c.type = ini.readString(s, "ChartType", "Line");
        if (!c.x.empty()) {
            c.xField = ini.readInteger(s, "ChartXPosition", 0);
            c.mode = ColouringModeOf(ini.readString(s, "ChartExtra", ""));
        }
        int n = 1;
        for (; seriesLeft > 0; ++n, --seriesLeft) {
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
        if (leftOut && (p == kMaxCharts || seriesLeft == 0))
            *leftOut = LeftOut(ini, p, seriesLeft == 0 ? n : 0);
    }
    return charts;
}

}  // namespace ts
