/*
 * Runs the flight check over several logs and prints each result as a text block or as an element
 * of one JSON array. RunCheckCommand sees to the separators and brackets around what CheckBlock
 * and CheckJson return, and keeps the worst verdict for the exit status. The JSON is built by
 * appending to one string through small helpers that handle escaping and absent values.
 */
#include "checkcommand.h"

#include <cmath>

#include "clicommon.h"
#include "logpipeline.h"
#include "numbertext.h"
#include "summarycommand.h"

namespace ts {
namespace {

void JsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// To six places: 3.55 rather than the 3.5500000000000003 a division leaves.
void JsonNumber(std::string& out, std::optional<double> v) {
    // Values of 1e15 and more skip the rounding, since multiplying them by 1e6 leaves the range
    // where a double holds whole numbers exactly. NaN and infinity have no JSON form and become
    // null, as does an absent value.
    if (v && std::isfinite(*v) && std::abs(*v) < 1e15)
        out += ShortestText(std::round(*v * 1e6) / 1e6);
    else if (v && std::isfinite(*v))
        out += ShortestText(*v);
    else
        out += "null";
}

// Rows count from 1 here; 0 or less stands for no row and is written as null.
void JsonPoint(std::string& out, int row) {
    if (row > 0)
        AppendInteger(out, row);
    else
        out += "null";
}

}  // namespace

std::string CheckBlock(const std::string& log, const FlightCheck& check) {
    std::string out =
        "log=" + BlockValue(log) + "\nverdict=" + OverallVerdictName(check.worst()) + "\n";
    for (const CheckResult& c : check.checks)
        out += c.id + "\t" + CheckVerdictName(c.verdict) + "\t" + BlockValue(c.finding) + "\n";
    return out;
}

std::string CheckJson(const std::string& log, const FlightCheck& check) {
    std::string out = "{\"log\": ";
    JsonString(out, log);
    out += ", \"verdict\": ";
    JsonString(out, OverallVerdictName(check.worst()));
    out += ", \"checks\": [";
    bool first = true;
    for (const CheckResult& c : check.checks) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"id\": ";
        JsonString(out, c.id);
        out += ", \"title\": ";
        JsonString(out, c.title);
        out += ", \"verdict\": ";
        JsonString(out, CheckVerdictName(c.verdict));
        out += ", \"finding\": ";
        JsonString(out, c.finding);
        out += ", \"value\": ";
        JsonNumber(out, c.value);
        out += ", \"unit\": ";
        JsonString(out, c.unit);
        out += ", \"warn\": ";
        JsonNumber(out, c.thresholds.warn);
        out += ", \"fail\": ";
        JsonNumber(out, c.thresholds.fail);
        out += ", \"point\": ";
        JsonPoint(out, c.point);
        out += ", \"first\": ";
        JsonPoint(out, c.first);
        out += ", \"last\": ";
        JsonPoint(out, c.last);
        out += "}";
    }
    return out + "]}";
}

int RunCheckCommand(const std::vector<std::string>& logs, const CheckCommandOptions& options,
                    const CheckSettings& settings, const ErrorCodeTexts* errorCodes,
                    std::ostream& out, std::ostream& err) {
    bool unread = false;
    bool first = true;
    CheckVerdict worst = CheckVerdict::None;
    if (options.json) out << "[";
    PipelineOptions load;
    load.errorCodes = errorCodes;
    load.checks = &settings;
    // Only the check is moved out of each loaded log. A log that gives none leaves no element or
    // block in the output, but sets the exit status.
    ForEachLoadedLog<FlightCheck>(
        logs, load, [](LoadedLog& log) { return std::move(log.check); },
        [&](const std::string& path, std::optional<FlightCheck>& check) {
            if (!check) {
                unread = true;
                return;
            }
            // std::max compares the enum values, so CheckVerdict must stay ordered from mildest to
            // most severe.
            worst = std::max(worst, check->worst());
            if (options.json)
                out << (first ? "\n" : ",\n") << CheckJson(path, *check);
            else
                out << (first ? "" : "\n") << CheckBlock(path, *check);
            first = false;
        },
        err);
    // With no element written this closes to "[]", otherwise the bracket goes on a line of its
    // own.
    if (options.json) out << (first ? "]\n" : "\n]\n");
    // An unread log outranks the verdict: with --strict, one unread log and one failed check give
    // 1, not 4.
    if (unread) return 1;
    if (options.strict && worst == CheckVerdict::Fail) return 4;
    if (options.strict && worst == CheckVerdict::Warn) return 3;
    return 0;
}

}  // namespace ts
