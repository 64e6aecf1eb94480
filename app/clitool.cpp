#include "clitool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "chartdefinition.h"
#include "chartreport.h"
#include "chartseries.h"
#include "cli/clicommon.h"
#include "cli/commandmodule.h"
#include "cli/photologcommand.h"
#include "csvwriter.h"
#include "datafiles.h"
#include "errorcodetexts.h"
#include "kmlcommand.h"
#include "logpipeline.h"
#include "numbers.h"
#include "platform.h"
#include "summarycommand.h"
#include "tablecsvfile.h"
#include "textutil.h"
#include "valuedecoder.h"
#include "version.h"

namespace ts {
namespace {

constexpr const char* kUsage =
    "usage: trackscope2-cli COMMAND ...   (or --version)\n"
    "  table  LOG [-o OUT]                 the log table as CSV\n"
    "  info   LOG [--verify] [--seed N]    firmware, information lines and statistics\n"
    "  decode LOG [-o OUT]                 the table CSV with every value decoded\n"
    "  value  NAME TEXT                    decodes one cell: text, flag, recorded, count\n"
    "  errors LOG                          the error lines in walk order and the error count\n"
    "  verify LOG [--seed N]               the checksum test: failed rows, total, verdict\n"
    "  charts LOG [--ini FILE]             the charts a definition file builds (default "
    "CHARTS.INI)\n"
    "  photolog LOG --photo JPG (--row N | --time HH:MM:SS | --diff [+|-]HH:MM:SS)\n"
    "           [--format agisoft|pix4d|kml] [--output NAME] [--time-source file|exif]\n"
    "           [--interpolate [--max-gap SECONDS]] [--height baro|sea] [--write-exif DIR]\n"
    "                                      matches the photo's folder, writes the photo log\n"
    "  plot   LOG (--chart NAME | --all) [--ini FILE] [--x point|flight|clock] [--size WxH]\n"
    "         -o OUT.png|OUT.svg|OUT.pdf   (--all: -o FOLDER [--format png|svg|pdf])\n"
    "                                      draws charts as the chart windows do (default "
    "1200x600)\n"
    "  kml    LOG [-o OUT] [--extrude] [--raw-gps]\n"
    "                                      the track KML file (default: a private folder; prints "
    "the path)\n"
    "  summary LOG... [--csv]              the flight summary of each log; --csv: a logbook\n"
    "options: --errorcodes FILE  error code texts (default: errorcodes.txt of the data folders)\n";

class Cli {
  public:
    Cli(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int run(const std::vector<std::string>& raw) {
        try {
            if (!raw.empty() && (raw[0] == "--version" || raw[0] == "-v")) {
                out_ << "trackscope2-cli " << TS_VERSION << "\n";
                return 0;
            }
            if (raw.empty() || raw[0] == "-h" || raw[0] == "--help") {
                (raw.empty() ? err_ : out_) << kUsage;
                return raw.empty() ? 2 : 0;
            }
            const int status = command(raw);
            // A full disk or a closed pipe: one message, not a silent success.
            out_.flush();
            if (!out_) {
                const int err = errno;
                err_ << "trackscope2-cli: cannot write to standard output"
                     << (err ? std::string(" (") + std::strerror(err) + ")" : std::string())
                     << "\n";
                return 1;
            }
            return status;
        } catch (const UsageError& e) {
            err_ << "trackscope2-cli: " << e.text << "\n" << kUsage;
            return 2;
        }
    }

  private:
    int command(const std::vector<std::string>& raw) {
        const std::string& cmd = raw[0];
        if (cmd == "table") return table(checkedOutput(parseArgs(raw, {"-o"}, {})));
        if (cmd == "info") return info(parseArgs(raw, {"--seed", "--errorcodes"}, {"--verify"}));
        if (cmd == "decode")
            return decode(checkedOutput(parseArgs(raw, {"-o", "--errorcodes"}, {})));
        if (cmd == "value") return value(parseArgs(raw, {"--errorcodes"}, {}));
        if (cmd == "errors") return errors(parseArgs(raw, {"--errorcodes"}, {}));
        if (cmd == "verify") return verify(parseArgs(raw, {"--seed", "--errorcodes"}, {}));
        if (cmd == "charts") return charts(parseArgs(raw, {"--ini", "--errorcodes"}, {}));
        if (cmd == "photolog") return RunPhotoLogCommand(raw, out_, err_);
        if (cmd == "plot") return RunModuleCommand(kTsPlotModule, raw, out_, err_);
        if (cmd == "summary") return summary(parseArgs(raw, {"--errorcodes"}, {"--csv"}));
        if (cmd == "kml")
            return kml(
                checkedOutput(parseArgs(raw, {"-o", "--errorcodes"}, {"--extrude", "--raw-gps"})));
        throw UsageError{"unknown command '" + cmd + "'"};
    }

    void loadErrorCodes(const Args& a) {
        const std::string path =
            a.has("--errorcodes") ? a.get("--errorcodes") : FindDataFile("errorcodes.txt");
        if (a.has("--errorcodes") && !std::filesystem::is_regular_file(os::PathOf(path)))
            throw UsageError{path + ": error code file not found"};
        errorCodes_ = ErrorCodeTexts::load(path);
    }

    static uint16_t seedArg(const Args& a) {
        if (!a.has("--seed")) return 0;
        const auto v = ReadInteger(a.get("--seed"));
        if (!v || *v < 0 || *v > 0xFFFF) throw UsageError{"--seed takes a number from 0 to 65535"};
        return static_cast<uint16_t>(*v);
    }

    // The whole headless load, as the window does it; prints the error line when it fails.
    std::optional<LoadedLog> load(const Args& a, bool checksum, bool keepRows = true) {
        const std::string& path = logArg(a);
        loadErrorCodes(a);
        PipelineOptions options;
        options.errorCodes = &errorCodes_;
        options.keepRows = keepRows;
        options.checksum.enabled = checksum;
        options.checksum.seed = seedArg(a);
        return LoadLogOrReport(path, options, err_);
    }

    // Writes to -o OUT (whole or not at all) or to standard output, whose errors run()
    // reports.
    int emit(const Args& a, const std::function<void(const CsvWriter::Sink&)>& produce) {
        if (!a.has("-o")) {
            produce([this](std::string_view s) {
                if (out_) out_.write(s.data(), static_cast<std::streamsize>(s.size()));
            });
            return 0;
        }
        const std::string error = WriteFileAtomically(
            a.get("-o"), [&](AtomicFile& f) { produce([&f](std::string_view s) { f.write(s); }); });
        if (!error.empty()) {
            err_ << error << "\n";
            return 1;
        }
        return 0;
    }

    int table(const Args& a) {
        if (a.has("-o") && TableCsvFile::canWriteDuringLoad(a.get("-o")))
            return loadIntoFile(a, TableCsvFile(a.get("-o")));
        const std::string& path = logArg(a);
        LoadResult r = loadLog(path);
        if (!reportLoad(path, r)) return 1;
        return emit(a, [&](const CsvWriter::Sink& sink) { CsvWriter(sink).writeTable(r.table); });
    }

    // What the window's load says about a log on its way: an error (false) or a warning.
    bool reportLoad(const std::string& path, const LoadResult& r) {
        if (r.status != LoadStatus::Ok) {
            err_ << (r.status == LoadStatus::NotFound ? path + ": " + kNotFoundText : r.error)
                 << "\n";
            return false;
        }
        for (const std::string& warning : r.warnings) err_ << path << ": " << warning << "\n";
        return true;
    }

    // -o into a file: the rows go to it while they are read, and are not kept.
    int loadIntoFile(const Args& a, TableCsvFile file) {
        const std::string& path = logArg(a);
        LoadOptions options;
        file.hookInto(options);
        const LoadResult r = loadLog(path, options);
        if (!reportLoad(path, r)) return 1;
        const std::string error = file.finish(r);
        if (error.empty()) return 0;
        err_ << error << "\n";
        return 1;
    }

    int info(const Args& a) {
        // Only what the stages find is shown, not the table: it need not be kept.
        auto log = load(a, a.has("--verify"), false);
        if (!log) return 1;
        out_ << "Firmware: " << log->load.firmware << "\n";
        for (const std::string& line : log->load.information) out_ << line << "\n";
        out_ << "Statistics:\n";
        for (const ColumnStatistic& s : log->statistics)
            out_ << s.columnName << ";" << StatisticMinText(s) << ";" << StatisticMaxText(s) << ";"
                 << s.minRow << ";" << s.maxRow << "\n";
        return log->checksum.verdict == ChecksumVerdict::Bad || !log->checksum.error.empty() ? 1
                                                                                             : 0;
    }

    CsvCells decodedCells() const { return {CellTexts::Decoded, &errorCodes_}; }

    int decode(const Args& a) {
        if (a.has("-o") && TableCsvFile::canWriteDuringLoad(a.get("-o"))) {
            loadErrorCodes(a);
            return loadIntoFile(a, TableCsvFile(a.get("-o"), decodedCells()));
        }
        auto log = load(a, false);
        if (!log) return 1;
        return emit(a, [&](const CsvWriter::Sink& sink) {
            CsvWriter(sink, decodedCells()).writeTable(log->load.table);
        });
    }

    int value(const Args& a) {
        if (a.positional.size() != 2) throw UsageError{"value needs NAME and TEXT"};
        loadErrorCodes(a);
        ErrorLineList lines;
        DecodeState state;
        state.errorCodes = &errorCodes_;
        state.errorLines = &lines;
        const DecodedCell d = DecodeCell(a.positional[0], Trim(a.positional[1]), 1, 1, state);
        out_ << d.text << "\n"
             << FlagName(d.flag) << "\n"
             << (lines.empty() ? "-" : "recorded") << "\n"
             << "counted " << state.errorCount << "\n";
        return 0;
    }

    int errors(const Args& a) {
        auto log = load(a, false);
        if (!log) return 1;
        for (const ErrorLine& e : log->errorLines.walkOrder())
            out_ << e.row << "," << e.column << "\n";
        out_ << ErrorSummaryLine(log->errorCount) << "\n";
        return 0;
    }

    int verify(const Args& a) {
        auto log = load(a, true);
        if (!log) return 1;
        const ChecksumResult& c = log->checksum;
        for (const std::string& row : c.failedRows) out_ << row << "\n";
        out_ << c.allLine << "\n";
        const char* verdict = c.verdict == ChecksumVerdict::Good  ? "OK"
                              : c.verdict == ChecksumVerdict::Bad ? "ERROR"
                                                                  : "none";
        out_ << "File checksum: " << verdict << "\n";
        return c.verdict == ChecksumVerdict::Bad || !c.error.empty() ? 1 : 0;
    }

    int charts(const Args& a) {
        const std::string ini = ChartFileArg(a);
        auto log = load(a, false);
        if (!log) return 1;
        // Without a default file the window opens no chart, and so prints nothing here.
        if (ini.empty()) return 0;
        WriteChartReport(BuildCharts(log->load.table, ReadChartDefinitions(IniFile::load(ini))),
                         out_);
        return out_ ? 0 : 1;
    }

    int summary(const Args& a) {
        if (a.positional.empty()) throw UsageError{"summary needs at least one LOG file"};
        loadErrorCodes(a);
        return RunSummaryCommand(a.positional, a.has("--csv"), &errorCodes_, out_, err_);
    }

    int kml(const Args& a) {
        auto log = load(a, false);
        if (!log) return 1;
        return RunKmlCommand(*log, logArg(a), {a.get("-o"), a.has("--extrude"), a.has("--raw-gps")},
                             out_, err_);
    }

    ErrorCodeTexts errorCodes_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return Cli(out, err).run(args);
}

}  // namespace ts
