#include "plotcommand.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>

#include "chartimage.h"
#include "chartseries.h"
#include "chartwindow.h"
#include "clicommon.h"
#include "drawingapplication.h"
#include "rowtimes.h"

namespace ts {
namespace {

constexpr int kMinSide = 100;
constexpr int kMaxSide = 10000;

struct ImageSize {
    int width = 1200;
    int height = 600;
};

std::optional<int> Side(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (v < kMinSide || v > kMaxSide) return std::nullopt;
    return v;
}

ImageSize SizeArg(const Args& a) {
    if (!a.has("--size")) return {};
    const std::string s = a.get("--size");
    const size_t x = s.find('x');
    const auto w = x == std::string::npos ? std::nullopt : Side(std::string_view(s).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : Side(std::string_view(s).substr(x + 1));
    if (!w || !h)
        throw UsageError{"--size takes WIDTHxHEIGHT in pixels, each from " +
                         std::to_string(kMinSide) + " to " + std::to_string(kMaxSide)};
    return {*w, *h};
}

XAxisMode XAxisArg(const Args& a) {
    if (!a.has("--x")) return XAxisMode::Point;
    const auto mode = XAxisModeFromName(a.get("--x"));
    if (!mode) throw UsageError{"--x takes point, flight or clock"};
    return *mode;
}

ChartImageFormat FormatArg(const Args& a) {
    if (!a.has("--format")) return ChartImageFormat::Png;
    const auto format =
        ChartImageFormatOf(QStringLiteral("chart.") + QString::fromStdString(a.get("--format")));
    if (!format || a.get("--format").find('.') != std::string::npos)
        throw UsageError{"--format takes png, svg or pdf"};
    return *format;
}

// The definitions to draw: all of them, or the one named.
std::vector<ChartDefinition> ChosenCharts(const Args& a, const std::string& ini,
                                          std::ostream& err) {
    std::string leftOut;
    std::vector<ChartDefinition> defs = ReadChartDefinitions(IniFile::load(ini), &leftOut);
    if (!leftOut.empty()) err << ini << ": " << leftOut << "\n";
    if (a.has("--all")) return defs;
    const std::string name = a.get("--chart");
    const auto it = std::find_if(defs.begin(), defs.end(),
                                 [&](const ChartDefinition& d) { return d.name == name; });
    if (it == defs.end()) {
        std::string names;
        for (const ChartDefinition& d : defs) names += (names.empty() ? "" : ", ") + d.name;
        throw UsageError{ini + " has no chart named '" + name +
                         "'; its charts: " + (names.empty() ? "none" : names)};
    }
    return {*it};
}

// A chart's file in the --all folder: named after the chart, never one written before.
std::filesystem::path ChartFile(const std::filesystem::path& folder, const std::string& chart,
                                ChartImageFormat format, std::set<std::string>& used) {
    const std::string stem = ChartFileStem(QString::fromStdString(chart)).toStdString();
    std::string name = stem;
    for (int n = 2; !used.insert(name).second; ++n) name = stem + "_" + std::to_string(n);
    return folder / (name + "." + ChartImageSuffix(format));
}

// Draws one chart as its window would at that size; empty or the error naming the file.
// `logText`: with --title, the heading names the chart and this log above it.
std::string DrawChart(ChartData chart, XAxisMode mode, std::shared_ptr<const RowTimes> times,
                      ImageSize size, const std::string& path,
                      const std::optional<QString>& logText) {
    ChartWindow window(nullptr);
    window.applyChart(chart);
    window.addSeries(std::move(chart.series), chart.xIsRow);
    window.setXAxis(mode, std::move(times));
    window.resize(size.width, size.height);
    const ChartHeading heading =
        logText ? ChartHeading{window.windowTitle(), *logText} : ChartHeading{};
    return SaveChartImage(window.plot(), QFile::decodeName(path.c_str()), size.width, size.height,
                          heading)
        .toStdString();
}

}  // namespace

int RunPlotCommand(const Args& a, std::ostream& out, std::ostream& err) {
    checkedOutput(a);
    const std::string& logPath = logArg(a);
    const bool all = a.has("--all");
    if (all == a.has("--chart")) throw UsageError{"plot needs either --chart NAME or --all"};
    if (!a.has("-o"))
        throw UsageError{all ? "plot --all needs -o FOLDER" : "plot needs -o OUT.png|.svg|.pdf"};
    const std::string output = a.get("-o");
    if (!all && a.has("--format"))
        throw UsageError{"--format goes with --all; the name after -o gives the format"};
    if (!all && !ChartImageFormatOf(QFile::decodeName(output.c_str())))
        throw UsageError{output + ": the name must end in .png, .svg or .pdf"};
    const ChartImageFormat format = FormatArg(a);
    const ImageSize size = SizeArg(a);
    const XAxisMode mode = XAxisArg(a);
    const std::string ini = ChartFileArg(a);
    if (ini.empty()) throw UsageError{"no CHARTS.INI beside the program; name one with --ini"};
    const std::vector<ChartDefinition> defs = ChosenCharts(a, ini, err);

    const LoadedLog log = RunLoadPipeline(logPath, {});
    if (!ReportLoad(log, logPath, err)) return 1;
    const LogTable& table = log.load.table;
    std::vector<ChartData> charts = BuildCharts(table, defs);
    // Built charts keep the definitions' order: the ones missing found none of their columns.
    for (size_t d = 0, c = 0; d < defs.size(); ++d) {
        if (c < charts.size() && charts[c].name == defs[d].name)
            ++c;
        else
            err << logPath << ": the chart '" << defs[d].name
                << "' finds none of its columns in this log" << (all ? "; not drawn" : "") << "\n";
    }
    if (charts.empty()) return 1;

    std::shared_ptr<const RowTimes> times;
    if (mode != XAxisMode::Point) {
        times = RowTimes::FromTable(table);
        const bool rowAxis = std::any_of(charts.begin(), charts.end(),
                                         [](const ChartData& c) { return c.xIsRow && !c.xy; });
        if (!times && rowAxis)
            err << logPath << ": no readable times in this log; the x axis shows point numbers\n";
    }

    std::optional<QString> logText;
    if (a.has("--title")) logText = ChartLogText(table, QFile::decodeName(logPath.c_str()));

    const DrawingApplication app;
    if (!all) {
        const std::string error =
            DrawChart(std::move(charts.front()), mode, times, size, output, logText);
        if (error.empty()) return 0;
        err << error << "\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(output, ec);
    if (!std::filesystem::is_directory(output)) {
        err << output << ": cannot make the folder"
            << (ec ? " (" + ec.message() + ")" : std::string(" (a file of that name is there)"))
            << "\n";
        return 1;
    }
    int status = 0;
    std::set<std::string> used;
    for (ChartData& chart : charts) {
        const std::string path = ChartFile(output, chart.name, format, used).string();
        const std::string error = DrawChart(std::move(chart), mode, times, size, path, logText);
        if (error.empty()) {
            out << path << "\n";
        } else {
            err << error << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace ts
