/*
 * Brings the logbook database up to date with the given folders, then prints its flights. The scan
 * comes first and its remarks go to the error stream; the output is then made from the list of
 * flights read back, as trends, as CSV or as a tab-separated table with totals. Small helpers
 * format each field and leave unset values blank.
 */
#include "logbookcommand.h"

#include "csvwriter.h"
#include "flightcheck.h"
#include "logbookscan.h"
#include "numbertext.h"
#include "summarycommand.h"
#include "totals.h"
#include "trends.h"

namespace ts {
namespace {

// An unset value gives an empty field, which keeps it apart from a measured 0.
std::string Fixed(std::optional<double> v, int decimals) {
    return v ? FixedText(*v, decimals) : std::string();
}

std::string Duration(std::optional<double> seconds) {
    return seconds ? DurationText(*seconds) : std::string();
}

// An empty name shows as "(none)", so the first column of a totals line is not left blank.
std::string Named(const std::string& name) {
    return name.empty() ? std::string("(none)") : BlockValue(name);
}

// Starts with an empty line to part the table from the one above. Distances are held in metres:
// 12340 is printed as 12.3 km.
void WriteTotals(const char* what, const std::vector<LogbookTotal>& totals, std::ostream& out) {
    out << "\n" << what << "\tflights\tflight_time\tdistance_km\n";
    for (const LogbookTotal& t : totals)
        out << Named(t.name) << "\t" << t.flights << "\t"
            << DurationText(t.flightSeconds, Hours::NoSeconds) << "\t"
            << FixedText(t.metres / 1000, 1) << "\n";
}

}  // namespace

std::string LogbookCsvHeader() {
    return "log,start,pilot,airframe,flight_time,track_length_m,max_height_m,capacity_used_mah,"
           "verdict\n";
}

std::string LogbookCsvRow(const LogbookFlight& f) {
    // The order must match the columns of LogbookCsvHeader, as nothing ties the two together but
    // position.
    const std::string values[] = {f.path,
                                  f.start,
                                  f.pilot,
                                  f.airframe(),
                                  Duration(f.flightTime),
                                  Fixed(f.trackLength, 1),
                                  Fixed(f.maxHeight, 2),
                                  Fixed(f.capacityUsed, 0),
                                  OverallVerdictName(f.verdict)};
    std::string out;
    for (size_t k = 0; k < std::size(values); ++k) {
        if (k) out += ',';
        // Each value goes through the quoting, so that a separator within a path or a name does
        // not shift the columns.
        out += CsvWriter::quoteField(values[k], kLogbookCsv);
    }
    return out + "\n";
}

int RunLogbookCommand(const LogbookCommandOptions& options, const CheckSettings& settings,
                      const ErrorCodeTexts* errorCodes, std::ostream& out, std::ostream& err) {
    // These live outside the try block because the output below needs them; the database is local
    // to it and is closed before anything is printed to `out`.
    std::vector<LogbookFlight> flights;
    ScanReport report;
    try {
        std::string notes;
        LogbookDb db = LogbookDb::open(options.db, &notes);
        err << notes;
        ScanOptions scan;
        scan.checks = &settings;
        scan.errorCodes = errorCodes;
        report = ScanLogbook(options.folders, db, scan);
        err << report.said;
        // Reads the flights of the whole database, not just those this scan came across, so
        // earlier runs show up as well.
        flights = db.flights();
    } catch (const LogbookError& e) {
        err << report.said << e.what() << "\n";
        return 1;
    }
    // A missing folder is reported but does not stop the output; it does make the exit status 1.
    for (const std::string& folder : report.missingFolders)
        err << folder << ": folder not found; its logs stay in the logbook\n";

    // Trends take precedence when both --trends and --csv are set.
    if (options.trends) {
        for (const TrendFinding& t : FlaggedTrends(flights, settings)) {
            // Both figures get one decimal more than the trend's own: with 1 from TrendDecimals, a
            // baseline is printed like 3.52.
            const int d = TrendDecimals(t.trend);
            out << "trend\t" << BlockValue(t.airframe) << "\t" << t.id << "\t" << t.subject << "\t"
                << FixedText(t.baseline, d + 1) << "\t" << FixedText(t.latest, d + 1) << "\t"
                << BlockValue(t.finding) << "\n";
        }
    } else if (options.csv) {
        out << LogbookCsvHeader();
        for (const LogbookFlight& f : flights) out << LogbookCsvRow(f);
    } else {
        out << "start\tpilot\tairframe\tflight_time\ttrack_length_m\tverdict\tlog\n";
        for (const LogbookFlight& f : flights)
            out << BlockValue(f.start) << "\t" << BlockValue(f.pilot) << "\t"
                << BlockValue(f.airframe()) << "\t" << Duration(f.flightTime) << "\t"
                << Fixed(f.trackLength, 1) << "\t" << OverallVerdictName(f.verdict) << "\t"
                << BlockValue(f.path) << "\n";
        WriteTotals("airframe", TotalsBy(flights, TotalBy::Airframe), out);
        WriteTotals("pilot", TotalsBy(flights, TotalBy::Pilot), out);
    }
    // The flights are printed even when this returns 1, so a script must look at the status to
    // learn of failed logs.
    return report.failed.empty() && report.missingFolders.empty() ? 0 : 1;
}

}  // namespace ts
