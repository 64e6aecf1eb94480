// A chart definition file from any bytes: read within its limits, what it left out named,
// and its charts built against a small log of the usual columns, every point on a row of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chartdefinition.h"
#include "chartseries.h"
#include "fuzzsupport.h"
#include "inifile.h"

namespace {

// Columns the shipped files name, the colouring columns, and cells that read as numbers,
// as fields, as flags and as nothing.
constexpr std::string_view kTable =
    "\ttime\tVoltage\tCurrent\tLat\tLon\tAltimeter\tNCFlag\tFCFlags2\tWP\tM1_Current\tCompass\n"
    "1\t2026-05-14T10:00:00Z\t25,2\t0.4\t48.1373470\t11.5754779\t3,'L'\t129\t0x10\t1\t0\t90,84\n"
    "2\t2026-05-14T10:00:01Z\t25.1\t12,5\t48.1373480\t11.5754780\t-7,'H'\t1\t$20\t2\t4.5\t91,80\n"
    "3\tx\t\t-0,001\t0\t0\t\t255\t3\t\tx\t\n"
    "4\t10:00:03\t1e3\t$FF\t48.2\t11.6\t12\t16\t0\t3\t-1\t359,1\n";

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ts::LogTable table = ts::fuzz::TableFromBytes(kTable);
    const ts::IniFile ini =
        ts::IniFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string leftOut;
    const std::vector<ts::ChartDefinition> defs = ts::ReadChartDefinitions(ini, &leftOut);
    if (defs.size() > static_cast<size_t>(ts::kMaxCharts)) Fail("more charts than the limit");
    size_t series = 0;
    for (const ts::ChartDefinition& d : defs) series += d.series.size();
    if (series > static_cast<size_t>(ts::kMaxSeriesPerFile)) Fail("more series than the limit");
    // A file that stops short of the limits leaves nothing out.
    if (!leftOut.empty() && defs.size() < static_cast<size_t>(ts::kMaxCharts) &&
        series < static_cast<size_t>(ts::kMaxSeriesPerFile))
        Fail("something left out below the limits");
    for (const ts::ChartData& chart : ts::BuildCharts(table, defs))
        for (const ts::SeriesData& s : chart.series)
            for (size_t i = 0; i < s.size(); ++i)
                if (s.rowAt(i) < 1 || s.rowAt(i) >= table.rowCount()) Fail("a point off the log");
    return 0;
}
