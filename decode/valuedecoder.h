#pragma once
// Turns one logged cell into its display text and judges it. Widget-free: the table
// paint and the load's decoding pass both call ParseValue, so they cannot disagree.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errorlinelist.h"

namespace ts {

// Packed 0xRRGGBB.
using Rgb = uint32_t;

enum class Flag : uint8_t { None, GpsWarning, Error, Warning, MotorEvent };

constexpr Rgb kGpsWarningColour = 0xFFC1A4;
constexpr Rgb kErrorColour = 0xFFB7B7;
constexpr Rgb kWarningColour = 0xFFD2A6;
constexpr Rgb kMotorEventColour = 0xFFD2F6;
Rgb FlagColour(Flag flag);        // the colour a flag paints; 0 for None
const char* FlagName(Flag flag);  // "none", "gps-warning", "error", "warning", "motor-event"

class ErrorCodeTexts;
class FaultTally;

// Which decoding rule a column name selects; computed once per column for hot loops.
enum class Rule : uint8_t {
    None,
    NCFlag,
    ErrorCode,
    MagnetField,
    FlightTime,
    Voltage,
    Current,
    ScaledCurrent,
    Temperature,
    Compass,
    Elevation,
    Altimeter,
    Angle,
    Bearing,
    Capacity,
    MotorPower,
    ErrorCounter,
    Speed,
    TargetDistance,
    Speak,
    FCFlags2
};
Rule RuleForColumn(std::string_view columnName);
// Whether decoding under this rule can record or count a fault. The load's decoding pass
// needs only these; the other rules change nothing but the text and colour it discards.
bool RuleRecordsFaults(Rule rule);

struct DecodedCell {
    std::string text;
    Flag flag = Flag::None;  // last flag set; None leaves the caller's colour alone
    bool recorded = false;   // a fault that belongs in the error line list
    int counted = 0;         // how many faults it counts
};

// What the decoding of a load's cells adds up. The caller owns it for one load.
struct DecodeState {
    const ErrorCodeTexts* errorCodes = nullptr;  // may be null: codes show as bare numbers
    ErrorLineList* errorLines = nullptr;         // may be null: nothing is recorded
    FaultTally* faults = nullptr;                // may be null: each new error line, by text
    int errorCount = 0;
    // New entries of the error line list, by their cells' flag: the error colour, and others.
    int errorEntries = 0, warningEntries = 0;
    bool useRawGpsAvailable = false;  // set on meeting an "ele_raw" column

    // What one decoded cell of the log table at (row, column) found.
    void add(const DecodedCell& cell, std::string_view columnName, int row, int column);
};

// The cell's display text and flag, and what it finds (see DecodedCell); changes nothing
// else, so the table's paint, the exports and the load's decoding pass can all call it.
// rule must be RuleForColumn of the cell's column. ParseValueInto fills `out` in place and
// reuses its text's memory: loops over many cells.
void ParseValueInto(Rule rule, std::string_view text, const ErrorCodeTexts* errorCodes,
                    DecodedCell& out);
DecodedCell ParseValue(Rule rule, std::string_view text, const ErrorCodeTexts* errorCodes);
inline DecodedCell ParseValue(std::string_view columnName, std::string_view text,
                              const ErrorCodeTexts* errorCodes) {
    return ParseValue(RuleForColumn(columnName), text, errorCodes);
}

// The barometric height of an "Altimeter" cell in metres: the text itself when it is a number
// ("25,00", as a logged "25.00" is stored), else its first field times 0.05 (the device's
// "500,'+'"), as the cell's display text shows it. The one reading of the flight summary, the
// map's colours, the decoded cells and the heights above sea level.
std::optional<double> AltimeterMetres(std::string_view text);
// The heading of a "Compass" cell: its last field (the reader keeps the logged commas as ";"),
// which every compass log has, read as a decimal; none when it is no finite number.
std::optional<double> CompassHeading(std::string_view text);
// The first byte of an "FCFlags2" cell (bit 0: motors run, bit 1: flying).
std::optional<uint32_t> FlightControlFirstByte(std::string_view text);

// ParseValue, then what it found added to `state`: the decoding pass for one cell.
DecodedCell DecodeCell(Rule rule, std::string_view columnName, std::string_view text, int row,
                       int column, DecodeState& state);
inline DecodedCell DecodeCell(std::string_view columnName, std::string_view text, int row,
                              int column, DecodeState& state) {
    return DecodeCell(RuleForColumn(columnName), columnName, text, row, column, state);
}

}  // namespace ts
