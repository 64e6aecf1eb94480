#include "clitool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "chartdefinition.h"
#include "chartreport.h"
#include "chartseries.h"
#include "checkcommand.h"
#include "csvwriter.h"
#include "kmlcommand.h"
#ifdef TS_HAVE_LOGBOOK
#include "logbookcommand.h"
#include "logbookdb.h"
#endif
#include "logpipeline.h"
#include "platform.h"
#include "summarycommand.h"
#include "tablecsvfile.h"
#include "textutil.h"
#include "valuedecoder.h"
#include "version.h"

namespace ts {
namespace {

constexpr std::string_view kUsageHead = "usage: trackscope2-cli COMMAND ...   (or --version)\n";
constexpr std::string_view kUsageTail =
    "options: --errorcodes FILE  error code texts (default: errorcodes.txt of the data folders)\n";

// Writes to -o OUT (whole or not at all) or to standard output, whose errors RunCli reports.
int Emit(const Args& a, CommandContext& c,
         const std::function<void(const CsvWriter::Sink&)>& produce) {
    if (!a.has("-o")) {
        produce([&c](std::string_view s) {
            if (c.out) c.out.write(s.data(), static_cast<std::streamsize>(s.size()));
        });
        return 0;
    }
    const std::string error = WriteFileAtomically(
        a.get("-o"), [&](AtomicFile& f) { produce([&f](std::string_view s) { f.write(s); }); });
    if (!error.empty()) {
        c.err << error << "\n";
        return 1;
    }
    return 0;
}

// -o into a file: the rows go to it while they are read, and are not kept.
int LoadIntoFile(const Args& a, CommandContext& c, TableCsvFile file) {
    const std::string& path = logArg(a);
    LoadOptions options;
    file.hookInto(options);
    const LoadResult r = loadLog(path, options);
    if (!ReportLoad(r, path, c.err)) return 1;
    const std::string error = file.finish(r);
    if (error.empty()) return 0;
    c.err << error << "\n";
    return 1;
}

CsvCells DecodedCells(const CommandContext& c) { return {CellTexts::Decoded, &c.errorCodes}; }

int Table(const Args& a, CommandContext& c) {
    checkedOutput(a);
    if (a.has("-o") && TableCsvFile::canWriteDuringLoad(a.get("-o")))
        return LoadIntoFile(a, c, TableCsvFile(a.get("-o")));
    const std::string& path = logArg(a);
    LoadResult r = loadLog(path);
    if (!ReportLoad(r, path, c.err)) return 1;
    return Emit(a, c, [&](const CsvWriter::Sink& sink) { CsvWriter(sink).writeTable(r.table); });
}

int Info(const Args& a, CommandContext& c) {
    const std::string& path = logArg(a);
    PipelineOptions options = CommandPipelineOptions(a, c);
    options.checksum.enabled = a.has("--verify");
    // Only what the stages find is shown, not the table: it need not be kept.
    options.keepRows = false;
    const LoadedLog log = RunLoadPipeline(path, options);
    if (!ReportLoad(log, path, c.err)) return 1;
    c.out << "Firmware: " << log.load.firmware << "\n";
    for (const std::string& line : log.load.information) c.out << line << "\n";
    c.out << "Statistics:\n";
    for (const ColumnStatistic& s : log.statistics)
        c.out << s.columnName << ";" << StatisticMinText(s) << ";" << StatisticMaxText(s) << ";"
              << s.minRow << ";" << s.maxRow << "\n";
    return log.checksum.verdict == ChecksumVerdict::Bad || !log.checksum.error.empty() ? 1 : 0;
}

int Decode(const Args& a, CommandContext& c) {
    checkedOutput(a);
    if (a.has("-o") && TableCsvFile::canWriteDuringLoad(a.get("-o"))) {
        LoadErrorCodes(a, c);
        return LoadIntoFile(a, c, TableCsvFile(a.get("-o"), DecodedCells(c)));
    }
    const std::string& path = logArg(a);
    const LoadedLog log = RunLoadPipeline(path, CommandPipelineOptions(a, c));
    if (!ReportLoad(log, path, c.err)) return 1;
    return Emit(a, c, [&](const CsvWriter::Sink& sink) {
        CsvWriter(sink, DecodedCells(c)).writeTable(log.load.table);
    });
}

int Value(const Args& a, CommandContext& c) {
    if (a.positional.size() != 2) throw UsageError{"value needs NAME and TEXT"};
    LoadErrorCodes(a, c);
    ErrorLineList lines;
    DecodeState state;
    state.errorCodes = &c.errorCodes;
    state.errorLines = &lines;
    const DecodedCell d = DecodeCell(a.positional[0], Trim(a.positional[1]), 1, 1, state);
    c.out << d.text << "\n"
          << FlagName(d.flag) << "\n"
          << (lines.empty() ? "-" : "recorded") << "\n"
          << "counted " << state.errorCount << "\n";
    return 0;
}

int Errors(const Args& a, CommandContext& c) {
    const std::string& path = logArg(a);
    const LoadedLog log = RunLoadPipeline(path, CommandPipelineOptions(a, c));
    if (!ReportLoad(log, path, c.err)) return 1;
    for (const ErrorLine& e : log.errorLines.walkOrder()) c.out << e.row << "," << e.column << "\n";
    c.out << ErrorSummaryLine(log.errorCount) << "\n";
    return 0;
}

int Verify(const Args& a, CommandContext& c) {
    const std::string& path = logArg(a);
    PipelineOptions options = CommandPipelineOptions(a, c);
    options.checksum.enabled = true;
    const LoadedLog log = RunLoadPipeline(path, options);
    if (!ReportLoad(log, path, c.err)) return 1;
    const ChecksumResult& sum = log.checksum;
    for (const std::string& row : sum.failedRows) c.out << row << "\n";
    c.out << sum.allLine << "\n";
    const char* verdict = sum.verdict == ChecksumVerdict::Good  ? "OK"
                          : sum.verdict == ChecksumVerdict::Bad ? "ERROR"
                                                                : "none";
    c.out << "File checksum: " << verdict << "\n";
    return sum.verdict == ChecksumVerdict::Bad || !sum.error.empty() ? 1 : 0;
}

int Charts(const Args& a, CommandContext& c) {
    const std::string ini = ChartFileArg(a);
    const std::string& path = logArg(a);
    const LoadedLog log = RunLoadPipeline(path, CommandPipelineOptions(a, c));
    if (!ReportLoad(log, path, c.err)) return 1;
    // Without a default file the window opens no chart, and so prints nothing here.
    if (ini.empty()) return 0;
    std::string leftOut;
    const std::vector<ChartDefinition> defs = ReadChartDefinitions(IniFile::load(ini), &leftOut);
    if (!leftOut.empty()) c.err << ini << ": " << leftOut << "\n";
    WriteChartReport(BuildCharts(log.load.table, defs), c.out);
    return c.out ? 0 : 1;
}

int Summary(const Args& a, CommandContext& c) {
    if (a.positional.empty()) throw UsageError{"summary needs at least one LOG file"};
    LoadErrorCodes(a, c);
    return RunSummaryCommand(a.positional, a.has("--csv"), &c.errorCodes, c.out, c.err);
}

int Check(const Args& a, CommandContext& c) {
    if (a.positional.empty()) throw UsageError{"check needs at least one LOG file"};
    if (a.has("--thresholds") &&
        !std::filesystem::is_regular_file(os::PathOf(a.get("--thresholds"))))
        throw UsageError{a.get("--thresholds") + ": threshold file not found"};
    LoadErrorCodes(a, c);
    std::string messages;
    const CheckSettings settings = CheckSettings::load(a.get("--thresholds"), &messages);
    c.err << messages;
    return RunCheckCommand(a.positional, {a.has("--json"), a.has("--strict")}, settings,
                           &c.errorCodes, c.out, c.err);
}

#ifdef TS_HAVE_LOGBOOK
int Logbook(const Args& a, CommandContext& c) {
    if (a.positional.empty()) throw UsageError{"logbook needs at least one DIR"};
    if (a.has("--csv") && a.has("--trends"))
        throw UsageError{"logbook takes --csv or --trends, not both"};
    for (const std::string& dir : a.positional) {
        const os::Node node = os::Inspect(dir, true);
        if (node.kind != os::Node::Kind::Missing && node.kind != os::Node::Kind::Directory)
            throw UsageError{dir + ": not a folder"};
    }
    LogbookCommandOptions options{a.positional, a.get("--db"), a.has("--csv"), a.has("--trends")};
    if (a.has("--db") && options.db.empty()) throw UsageError{"--db needs a file name"};
    if (!a.has("--db")) options.db = DefaultLogbookPath();
    if (options.db.empty()) throw UsageError{"no logbook file: set HOME or give --db FILE"};
    LoadErrorCodes(a, c);
    std::string messages;
    const CheckSettings settings = CheckSettings::load({}, &messages);
    c.err << messages;
    return RunLogbookCommand(options, settings, &c.errorCodes, c.out, c.err);
}
#endif

int Kml(const Args& a, CommandContext& c) {
    checkedOutput(a);
    return RunKmlCommand(logArg(a), CommandPipelineOptions(a, c),
                         {a.get("-o"), a.has("--extrude"), a.has("--raw-gps")}, c.out, c.err);
}

const std::string& UsageText() {
    static const std::string text = [] {
        std::string t(kUsageHead);
        for (const CliCommand& command : CliCommands()) t += command.usage;
        return t += kUsageTail;
    }();
    return text;
}

const CliCommand* CommandNamed(std::string_view name) {
    const std::vector<CliCommand>& commands = CliCommands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const CliCommand& c) { return c.name == name; });
    return it == commands.end() ? nullptr : &*it;
}

int RunCommand(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err,
               const ModuleFinder& modules) {
    const CliCommand* command = CommandNamed(raw[0]);
    if (!command) throw UsageError{"unknown command '" + raw[0] + "'"};
    if (command->run) {
        CommandContext context{out, err, {}};
        return command->run(parseArgs(raw, command->options), context);
    }
    // The module is loaded before the arguments are read, so a missing one is named first.
    const ModuleRunner run = modules(command->module, err);
    if (!run) return 1;
    return run(parseArgs(raw, command->options), out, err);
}

}  // namespace

const std::vector<CliCommand>& CliCommands() {
    static const std::vector<CliCommand> commands = {
        {.name = "table",
         .usage = "  table  LOG [-o OUT]                 the log table as CSV\n",
         .options = {{"-o"}, {}},
         .run = Table},
        {.name = "info",
         .usage = "  info   LOG [--verify] [--seed N]    firmware, information lines and "
                  "statistics\n",
         .options = {{"--seed", "--errorcodes"}, {"--verify"}},
         .run = Info},
        {.name = "decode",
         .usage = "  decode LOG [-o OUT]                 the table CSV with every value decoded\n",
         .options = {{"-o", "--errorcodes"}, {}},
         .run = Decode},
        {.name = "value",
         .usage = "  value  NAME TEXT                    decodes one cell: text, flag, recorded, "
                  "count\n",
         .options = {{"--errorcodes"}, {}},
         .run = Value},
        {.name = "errors",
         .usage = "  errors LOG                          the error lines in walk order and the "
                  "error count\n",
         .options = {{"--errorcodes"}, {}},
         .run = Errors},
        {.name = "verify",
         .usage = "  verify LOG [--seed N]               the checksum test: failed rows, total, "
                  "verdict\n",
         .options = {{"--seed", "--errorcodes"}, {}},
         .run = Verify},
        {.name = "charts",
         .usage = "  charts LOG [--ini FILE]             the charts a definition file builds "
                  "(default CHARTS.INI)\n",
         .options = {{"--ini", "--errorcodes"}, {}},
         .run = Charts},
        {.name = "photolog",
         .usage = "  photolog LOG --photo JPG (--row N | --time HH:MM:SS | --diff "
                  "[+|-]HH:MM:SS)\n"
                  "           [--format agisoft|pix4d|kml] [--output NAME] [--time-source "
                  "file|exif]\n"
                  "           [--interpolate [--max-gap SECONDS]] [--height baro|sea] "
                  "[--write-exif DIR]\n"
                  "                                      matches the photo's folder, writes the "
                  "photo log\n",
         .options = {{"--photo", "--row", "--time", "--diff", "--format", "--output",
                      "--time-source", "--max-gap", "--height", "--write-exif"},
                     {"--interpolate"}},
         .module = kTsPhotoLogModule},
        {.name = "plot",
         .usage = "  plot   LOG (--chart NAME | --all) [--ini FILE] [--x point|flight|clock] "
                  "[--size WxH]\n"
                  "         [--title] -o OUT.png|OUT.svg|OUT.pdf   (--all: -o FOLDER [--format "
                  "png|svg|pdf])\n"
                  "                                      draws charts as the chart windows do "
                  "(default 1200x600);\n"
                  "                                      --title: the chart's name, the log's "
                  "and its date above\n",
         .options = {{"--chart", "--ini", "--x", "--size", "--format", "-o"}, {"--all", "--title"}},
         .module = kTsPlotModule},
        {.name = "report",
         .usage =
             "  report LOG -o REPORT.pdf [--paper a4|letter] [--ini FILE] [--tiles MBTILES|DIR]\n"
             "                                      the flight report: facts, check, "
             "summary, track,\n"
             "                                      charts and faults as one PDF "
             "(default a4)\n",
         .options = {{"-o", "--paper", "--ini", "--tiles", "--errorcodes"}, {}},
         .module = kTsReportModule},
        {.name = "kml",
         .usage = "  kml    LOG [-o OUT] [--extrude] [--raw-gps]\n"
                  "                                      the track KML file (default: a private "
                  "folder; prints the path)\n",
         .options = {{"-o", "--errorcodes"}, {"--extrude", "--raw-gps"}},
         .run = Kml},
        {.name = "summary",
         .usage = "  summary LOG... [--csv]              the flight summary of each log; --csv: "
                  "a logbook\n"
                  "                                      (key=value lines: tab, CR, LF and \\ in "
                  "values as\n"
                  "                                      \\t, \\r, \\n and \\\\)\n",
         .options = {{"--errorcodes"}, {"--csv"}},
         .run = Summary},
        {.name = "check",
         .usage = "  check  LOG... [--json] [--thresholds FILE] [--strict]\n"
                  "                                      the flight check of each log: verdict=, "
                  "then a line\n"
                  "                                      <id>\\t<verdict>\\t<finding> a check; "
                  "--strict: exit\n"
                  "                                      3 for a warn, 4 for a fail (default "
                  "checks.ini)\n",
         .options = {{"--thresholds", "--errorcodes"}, {"--json", "--strict"}},
         .run = Check},
#ifdef TS_HAVE_LOGBOOK
        {.name = "logbook",
         .usage =
             "  logbook DIR... [--db FILE] [--csv] [--trends]\n"
             "                                      the logs below the folders in the "
             "logbook: a row a\n"
             "                                      flight, totals per airframe and pilot; "
             "--trends: the\n"
             "                                      flagged trends (default database\n"
             "                                      $XDG_DATA_HOME/TrackScope2/logbook.sqlite)\n",
         .options = {{"--db", "--errorcodes"}, {"--csv", "--trends"}},
         .run = Logbook},
#endif
    };
    return commands;
}

int RunCli(const std::vector<std::string>& raw, std::ostream& out, std::ostream& err,
           const ModuleFinder& modules) {
    try {
        if (!raw.empty() && (raw[0] == "--version" || raw[0] == "-v")) {
            out << "trackscope2-cli " << TS_VERSION << "\n";
            return 0;
        }
        if (raw.empty() || raw[0] == "-h" || raw[0] == "--help") {
            (raw.empty() ? err : out) << UsageText();
            return raw.empty() ? 2 : 0;
        }
        const int status = RunCommand(raw, out, err, modules);
        // A full disk or a closed pipe: one message, not a silent success.
        out.flush();
        if (!out) {
            const int error = errno;
            err << "trackscope2-cli: cannot write to standard output"
                << (error ? std::string(" (") + std::strerror(error) + ")" : std::string()) << "\n";
            return 1;
        }
        return status;
    } catch (const UsageError& e) {
        err << "trackscope2-cli: " << e.text << "\n" << UsageText();
        return 2;
    }
}

}  // namespace ts
