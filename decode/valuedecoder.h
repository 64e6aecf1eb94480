#pragma once
// Turns one logged cell into its display text and judges it. Widget-free: the table
// paint and the load's decoding pass both call ParseValue, so they cannot disagree.
#include <cstdint>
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

// What ParseValue changes besides the text. The caller owns it for one load.
struct DecodeState {
    const ErrorCodeTexts* errorCodes = nullptr;  // may be null: codes show as bare numbers
    ErrorLineList* errorLines = nullptr;         // may be null: nothing is recorded
    int errorCount = 0;
    bool useRawGpsAvailable = false;  // set on meeting an "ele_raw" column
};

struct DecodedCell {
    std::string text;
    Flag flag = Flag::None;  // last flag set; None leaves the caller's colour alone
    bool recorded = false;   // added this cell to the error line list (or it was already there)
    int counted = 0;         // how many counts this call added
};

// rule must be RuleForColumn(columnName); row/column are log-table indexes.
// ParseValueInto fills `out` in place and reuses its text's memory: loops over many cells.
void ParseValueInto(Rule rule, std::string_view columnName, std::string_view text, int row,
                    int column, DecodeState& state, DecodedCell& out);
DecodedCell ParseValue(Rule rule, std::string_view columnName, std::string_view text, int row,
                       int column, DecodeState& state);
inline DecodedCell ParseValue(std::string_view columnName, std::string_view text, int row,
                              int column, DecodeState& state) {
    return ParseValue(RuleForColumn(columnName), columnName, text, row, column, state);
}

}  // namespace ts
