#pragma once
// The flight report: one PDF a pilot can hand on after a survey flight or an incident. Page 1
// has the flight's facts, the check's verdict, the summary's figures and the checks that did
// not pass; then the track to scale, the charts over flight time and the logged faults, with
// the log's name, the page and the program on every page. The same log gives the same bytes.
// The window and the tool's report command both write through here; it draws with no display.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chartdefinition.h"
#include "logpipeline.h"
#include "reportmap.h"

namespace ts {

class ErrorCodeTexts;

enum class ReportPaper { A4, Letter };
// "a4", "letter"; none for anything else.
std::optional<ReportPaper> ReportPaperFromName(std::string_view name);

// The charts of the definition file that the report draws, by name, in this order.
const std::vector<std::string>& ReportChartNames();
// At most this many logged faults are listed; the count says how many there are.
inline constexpr int kReportFaultRows = 100;

struct FlightReportInput {
    const LoadedLog* log = nullptr;  // loaded with its summary and its check
    QString logPath;
    const ErrorCodeTexts* errorCodes = nullptr;
    std::vector<ChartDefinition> charts;  // the definition file's; ReportChartNames()' are drawn
};

struct FlightReportOptions {
    ReportPaper paper = ReportPaper::A4;
    ReportTileSource tiles;  // empty: the track on a plain background
    // The document's date in seconds since 1970: SOURCE_DATE_EPOCH, else the log's start.
    long long created = 0;
};

// SOURCE_DATE_EPOCH when it is a number of seconds, else the first dated time of the log
// (its start), else 0: never the clock's, so a report can be made again byte for byte.
long long ReportCreationTime(const FlightSummary* summary, const char* sourceDateEpoch);

// The date in the PDF's information, in place and at the same length, so that the cross
// reference table stays right; false when the bytes hold no such date.
bool SetPdfCreationDate(QByteArray& pdf, long long secondsSince1970);

// The report's bytes; the program must have a QApplication (the charts are widgets drawn to
// the page). Empty when it could not be drawn.
QByteArray FlightReportPdf(const FlightReportInput& input, const FlightReportOptions& options);

// Writes the report whole or not at all; empty, or the error text naming the file.
QString WriteFlightReport(const FlightReportInput& input, const FlightReportOptions& options,
                          const QString& path);

}  // namespace ts
