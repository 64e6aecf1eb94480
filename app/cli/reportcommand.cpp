/*
 * Writes the flight report of one log as a PDF. RunReportCommand checks the arguments, tries the
 * tile source and reads the check settings and chart definitions, then loads the log once with
 * summary and checks switched on and passes the result to WriteFlightReport. The input points at
 * the log and at the context's error codes, so both locals must live until the report is written.
 * A tile source, load or write that fails returns 1.
 */
#include "reportcommand.h"

#include <QFile>
#include <cstdlib>
#include <filesystem>

#include "chartdefinition.h"
#include "drawingapplication.h"
#include "flightreport.h"
#include "inifile.h"
#include "maptiles.h"
#include "reportmap.h"

namespace ts {

int RunReportCommand(const Args& a, std::ostream&, std::ostream& err) {
    checkedOutput(a);
    const std::string& logPath = logArg(a);
    if (!a.has("-o")) throw UsageError{"report needs -o REPORT.pdf"};
    const std::string output = a.get("-o");
    if (!QFile::decodeName(output.c_str()).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        throw UsageError{output + ": the name must end in .pdf"};
    FlightReportOptions options;
    if (a.has("--paper")) {
        const auto paper = ReportPaperFromName(a.get("--paper"));
        if (!paper) throw UsageError{"--paper takes a4 or letter"};
        options.paper = *paper;
    }
    // Tiles only from a source named here, not from a cache that differs from one machine or
    // day to the next: the same log and arguments give the same report.
    if (a.has("--tiles")) {
        const std::string tiles = a.get("--tiles");
        std::error_code ec;
        TileSourceChoice choice;
        choice.kind = std::filesystem::is_directory(tiles, ec) ? TileSourceChoice::Kind::Folder
                                                               : TileSourceChoice::Kind::Mbtiles;
        choice.path = tiles;
        try {
            // The reader is dropped at once: opening it here is a trial, so a bad source ends the
            // command before the log is loaded.
            OpenTileReader(choice, {});
        } catch (const TileSourceError& e) {
            err << tiles << ": " << e.what() << "\n";
            return 1;
        }
        options.tiles = ReportTilesOf(choice, {});
    }
    const std::string ini = ChartFileArg(a);
    // Both streams are `err`, so nothing written through this context reaches standard output.
    CommandContext context{err, err, {}};
    PipelineOptions load = CommandPipelineOptions(a, context);
    std::string messages;
    const CheckSettings settings = CheckSettings::load({}, &messages);
    err << messages;
    // The creation time below dereferences the summary, so the pipeline must be asked for one.
    load.summary = true;
    load.checks = &settings;

    FlightReportInput input;
    if (!ini.empty()) {
        std::string leftOut;
        input.charts = ReadChartDefinitions(IniFile::load(ini), &leftOut);
        if (!leftOut.empty()) err << ini << ": " << leftOut << "\n";
    }
    const LoadedLog log = RunLoadPipeline(logPath, load);
    if (!ReportLoad(log, logPath, err)) return 1;
    input.log = &log;
    input.logPath = QFile::decodeName(logPath.c_str());
    input.errorCodes = &context.errorCodes;
    // getenv gives null when the variable is unset, and that null is passed on.
    options.created = ReportCreationTime(&*log.summary, std::getenv("SOURCE_DATE_EPOCH"));

    const DrawingApplication app;
    const QString error = WriteFlightReport(input, options, QFile::decodeName(output.c_str()));
    if (error.isEmpty()) return 0;
    err << error.toStdString() << "\n";
    return 1;
}

}  // namespace ts
