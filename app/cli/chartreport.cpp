#include "chartreport.h"

#include <array>
#include <string>

#include "numbertext.h"

namespace ts {
namespace {

std::string Limit(const std::optional<double>& v) { return v ? ShortestText(*v) : "auto"; }

std::string Point(const SeriesData& s, size_t i) {
    return s.empty() ? std::string() : ShortestText(s.xAt(i)) + "," + ShortestText(s.yAt(i));
}

std::string Colours(const SeriesData& s) {
    std::array<size_t, std::size(kAllColours)> counts{};
    for (size_t i = 0; i < s.size(); ++i) ++counts[static_cast<size_t>(s.colourAt(i))];
    std::string text;
    for (PointColour c : kAllColours) {
        const size_t n = counts[static_cast<size_t>(c)];
        if (n == 0) continue;
        if (!text.empty()) text += ",";
        text += std::string(ColourName(c)) + ":" + std::to_string(n);
    }
    return text;
}

}  // namespace

void WriteChartReport(const std::vector<ChartData>& charts, std::ostream& out) {
    for (const ChartData& c : charts) {
        out << "chart\tname=" << c.name << "\ttag=" << (c.xy ? 1 : 0)
            << "\tymin=" << Limit(c.limits.yMin) << "\tymax=" << Limit(c.limits.yMax)
            << "\txmin=" << Limit(c.limits.xMin) << "\txmax=" << Limit(c.limits.xMax)
            << "\txinverted=" << (c.limits.xInverted ? 1 : 0) << "\n";
        for (const SeriesData& s : c.series) {
            out << "series\ttitle=" << s.title
                << "\tkind=" << (s.isPointSeries() ? "point" : "line") << "\tpoints=" << s.size()
                << "\tfirst=" << Point(s, 0) << "\tlast=" << Point(s, s.empty() ? 0 : s.size() - 1)
                << "\tcolours=" << Colours(s) << "\n";
        }
    }
}

}  // namespace ts
