#include "summarycommand.h"

#include "clicommon.h"
#include "csvwriter.h"
#include "logpipeline.h"
#include "numbertext.h"

namespace ts {
namespace {

// A sum or difference of huge cells overflows: no figure, rather than "inf".
std::string Fixed(std::optional<double> v, int decimals) {
    return v ? FixedText(*v, decimals) : std::string();
}

std::string Fixed(const std::optional<ValueAt>& v, int decimals) {
    return Fixed(v ? std::optional<double>(v->value) : std::nullopt, decimals);
}

std::string Row(const std::optional<ValueAt>& v) {
    return v ? std::to_string(v->row) : std::string();
}

std::string Duration(std::optional<double> seconds) {
    return seconds ? DurationText(*seconds) : std::string();
}

}  // namespace

std::string BlockValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {}  // namespace

const std::vector<std::string>& SummaryKeys() {
    static const std::vector<std::string> keys = {"log",
                                                  "points",
                                                  "start",
                                                  "end",
                                                  "duration",
                                                  "flight_time",
                                                  "track_length_m",
                                                  "max_distance_m",
                                                  "max_distance_point",
                                                  "max_height_m",
                                                  "max_height_point",
                                                  "max_speed_ms",
                                                  "max_speed_point",
                                                  "min_voltage_v",
                                                  "min_voltage_point",
                                                  "max_current_a",
                                                  "max_current_point",
                                                  "capacity_used_mah",
                                                  "faults",
                                                  "last_lat",
                                                  "last_lon",
                                                  "positions_left_out"};
    return keys;
}

std::vector<std::string> SummaryValues(const std::string& log, const FlightSummary& s) {
    const auto& last = s.lastPosition;
    return {log,
            std::to_string(s.points),
            s.start,
            s.end,
            Duration(s.duration),
            Duration(s.flightTime),
            Fixed(s.trackLength, 1),
            Fixed(s.maxDistance, 1),
            Row(s.maxDistance),
            Fixed(s.maxHeight, 2),
            Row(s.maxHeight),
            Fixed(s.maxSpeed, 1),
            Row(s.maxSpeed),
            Fixed(s.minVoltage, 2),
            Row(s.minVoltage),
            Fixed(s.maxCurrent, 2),
            Row(s.maxCurrent),
            Fixed(s.capacityUsed, 0),
            std::to_string(s.faultEntries),
            Fixed(last ? std::optional<double>(last->lat) : std::nullopt, 7),
            Fixed(last ? std::optional<double>(last->lon) : std::nullopt, 7),
            std::to_string(s.positionsLeftOut)};
}

std::string SummaryBlock(const std::string& log, const FlightSummary& s) {
    const std::vector<std::string>& keys = SummaryKeys();
    const std::vector<std::string> values = SummaryValues(log, s);
    std::string out;
    for (size_t k = 0; k < keys.size(); ++k) {
        out += keys[k] + "=" + BlockValue(values[k]) + "\n";
        if (keys[k] == "faults")
            for (const FaultCount& f : s.faults)
                out += "fault=" + std::to_string(f.count) + "\t" + BlockValue(f.text) + "\n";
    }
    return out;
}

std::string SummaryCsvRow(const std::string& log, const FlightSummary& s) {
    const std::vector<std::string> values = SummaryValues(log, s);
    std::string out;
    for (size_t k = 0; k < values.size(); ++k) {
        if (k) out += ',';
        out += CsvWriter::quoteField(values[k], kLogbookCsv);
    }
    return out + "\n";
}

int RunSummaryCommand(const std::vector<std::string>& logs, bool csv,
                      const ErrorCodeTexts* errorCodes, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& keys = SummaryKeys();
    if (csv) {
        for (size_t k = 0; k < keys.size(); ++k) out << (k ? "," : "") << keys[k];
        out << "\n";
    }
    int status = 0;
    bool first = true;
    PipelineOptions options;
    options.errorCodes = errorCodes;
    options.summary = true;
    ForEachLoadedLog<FlightSummary>(
        logs, options, [](LoadedLog& log) { return std::move(log.summary); },
        [&](const std::string& path, std::optional<FlightSummary>& summary) {
            if (!summary) {
                status = 1;
                return;
            }
            if (csv) {
                out << SummaryCsvRow(path, *summary);
                return;
            }
            if (!first) out << "\n";
            first = false;
            out << SummaryBlock(path, *summary);
        },
        err);
    return status;
}

}  // namespace ts
