/*
 * Turns the logged text of a cell into the text shown, together with a flag, a mark for the error
 * lines and a number of errors. RuleForColumn picks the rule from the column's name,
 * ParseValueInto runs it through decode and falls back to the logged text when the rule fails, and
 * DecodeState::add gathers the outcome over many cells. The rule functions write straight into the
 * output text and may append to it, so it has to be empty before they start.
 */
#include "valuedecoder.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "errorcodetexts.h"
#include "eventtexts.h"
#include "faulttally.h"
#include "numberpattern.h"
#include "numbers.h"
#include "numbertext.h"
#include "textutil.h"

namespace ts {

// Flag::None leaves the switch and gives 0. With no default label, a compiler can warn when a new
// flag has no case here.
Rgb FlagColour(Flag flag) {
    switch (flag) {
        case Flag::GpsWarning:
            return kGpsWarningColour;
        case Flag::Error:
            return kErrorColour;
        case Flag::Warning:
            return kWarningColour;
        case Flag::MotorEvent:
            return kMotorEventColour;
        case Flag::None:
            break;
    }
    return 0;
}

const char* FlagName(Flag flag) {
    switch (flag) {
        case Flag::GpsWarning:
            return "gps-warning";
        case Flag::Error:
            return "error";
        case Flag::Warning:
            return "warning";
        case Flag::MotorEvent:
            return "motor-event";
        case Flag::None:
            break;
    }
    return "none";
}

Rule RuleForColumn(std::string_view n) {
    // Top to bottom, first match wins: "M1_Current" must reach the scaled rule, not "Current".
    if (n == "NCFlag" || n == "NCFlags") return Rule::NCFlag;
    if (n == "ErrorCode") return Rule::ErrorCode;
    if (n == "MagnetField") return Rule::MagnetField;
    if (n == "FlightTime") return Rule::FlightTime;
    if (n == "Voltage") return Rule::Voltage;
    // The plain "Current" column also contains the word searched for next, so its exact test has
    // to come first; otherwise its values would be scaled by a tenth.
    if (n == "Current") return Rule::Current;
    if (n.find("Current") != std::string_view::npos) return Rule::ScaledCurrent;
    if (n.find("_Temp") != std::string_view::npos) return Rule::Temperature;
    if (n == "Compass") return Rule::Compass;
    if (n == "ele" || n == "ele_raw") return Rule::Elevation;
    if (n == "Altimeter") return Rule::Altimeter;
    if (n == "NickAngle" || n == "RollAngle") return Rule::Angle;
    if (n == "TargetBearing" || n == "Course") return Rule::Bearing;
    if (n == "Capacity") return Rule::Capacity;
    if (n == "AvaiableMotorPower") return Rule::MotorPower;
    if (n == "FC_I2C_ErrorCounter" || n == "FC_SPI_ErrorCounter") return Rule::ErrorCounter;
    if (n == "GroundSpeed" || n == "VerticalSpeed") return Rule::Speed;
    if (n == "TargetDistance") return Rule::TargetDistance;
    if (n == "Speak") return Rule::Speak;
    if (n == "FCFlags2") return Rule::FCFlags2;
    return Rule::None;
}

// These are the rules whose decoding calls record(). The decoding pass reads columns of other
// rules just once, so a rule that starts to record must be added here or its faults in later rows
// are lost.
bool RuleRecordsFaults(Rule rule) {
    return rule == Rule::ErrorCode || rule == Rule::MagnetField || rule == Rule::MotorPower ||
           rule == Rule::FCFlags2;
}

namespace {

#define TS_DEGREE "\xC2\xB0"

// The display patterns, read once.
constexpr NumberPattern kMetres2("##0.00 m");
constexpr NumberPattern kMetres1("#0.0 m");
constexpr NumberPattern kMetresPerSecond("#0.0 m/s");
constexpr NumberPattern kMinutes("#0:");
constexpr NumberPattern kSeconds("00");
constexpr NumberPattern kAmperes("##0.0 A");
constexpr NumberPattern kCelsius("##0 " TS_DEGREE " C");
constexpr NumberPattern kDegrees("0.0 " TS_DEGREE);

// A value too large for a 32-bit float is a conversion failure, as the overflow on
// storing it would be.
std::optional<float> toSingle(double v) {
    // Written as a negated "not greater" so that NaN, which fails every comparison, is refused
    // too.
    if (!(std::fabs(v) <= FLT_MAX)) return std::nullopt;
    return static_cast<float>(v);
}

// Every ";" as " | ", the Compass cell's display form.
void appendCompassText(std::string& out, std::string_view text) {
    for (char ch : text) {
        if (ch == ';')
            out += " | ";
        else
            out += ch;
    }
}

// The text goes into out.text, which the caller has emptied; its memory is reused.
struct Cell {
    std::string_view text;
    const ErrorCodeTexts* errorCodes;
    DecodedCell& out;

    void record() { out.recorded = true; }
    // A cell can count more than once, while `recorded` stays a single mark however often it is
    // set.
    void count() { ++out.counted; }
};

// Expects one symbol between single quotes, as in '+'. Any other field, an empty one or an unknown
// symbol included, comes out as " landed ".
const char* altimeterSymbol(std::string_view field) {
    if (field.size() == 3 && field[0] == '\'' && field[2] == '\'') {
        switch (field[1]) {
            case '=':
                return "   == ";
            case '-':
                return "  down  ";
            case '+':
                return "   up   ";
            case ' ':
                return "   ";
            case 'v':
                return " NC:down";
            case '^':
                return " NC: up";
        }
    }
    return " landed ";
}

// The logged number stays in front of its words: 138 (128 + 8 + 2) gives "138: PH RANGE ". The
// flag set here colours the cell but records no error line.
bool navigationFlags(Cell& c) {
    const auto v = ReadInteger(c.text);
    if (!v) return false;
    const auto bits = static_cast<uint32_t>(*v);
    std::string& s = c.out.text;
    s.append(c.text);
    s += ": ";
    if (bits & 1) s += "FREE ";
    if (bits & 2) s += "PH ";
    if (bits & 4) s += "CH ";
    if (bits & 8) s += "RANGE ";
    if (bits & 32) s += "TARGET_REACHED ";
    if (bits & 64) s += "MANUAL ";
    // This bit works the other way round: the warning appears when it is clear, so 10 gives "10:
    // PH RANGE GPS_NOK ".
    if (!(bits & 128)) {
        s += "GPS_NOK ";
        c.out.flag = Flag::GpsWarning;
    }
    return true;
}

bool compass(Cell& c) {
    // With fewer than two semicolons there is no pair of headings to compare, so the text is shown
    // as logged.
    if (CountChar(c.text, ';') <= 1) {
        c.out.text.assign(c.text);
        return true;
    }
    const auto h1 = ReadInteger(GetField(1, c.text, ';'));
    const auto h2 = ReadInteger(GetField(2, c.text, ';'));
    if (!h1 || !h2) return false;  // the caller shows the " | " form
    appendCompassText(c.out.text, c.text);
    // The signed shortest turn from the first heading to the second: 350 and 10 give 200 - 180 =
    // 20, not -340. Adding 540 keeps the left side of % positive for headings of 0 to 359, and the
    // wide type keeps the subtraction from overflowing.
    const long long d = (static_cast<long long>(*h2) - *h1 + 540) % 360 - 180;
    if (std::llabs(d) > 45) {
        c.out.flag = Flag::Warning;
        c.out.text += " Diff:";
        AppendInteger(c.out.text, d);
    }
    return true;
}

bool altimeter(Cell& c) {
    // A plain number keeps its logged digits and gets the unit: "25,00" becomes "25,00 m". Text
    // with fewer than two commas goes this way even when it is no number.
    if (CountChar(c.text, ',') <= 1 || ReadDecimal(c.text)) {
        c.out.text.append(c.text);
        c.out.text += " m";
        return true;
    }
    const auto d = AltimeterMetres(c.text);
    if (!d) return false;
    AppendPattern(c.out.text, *d, kMetres2);
    c.out.text += altimeterSymbol(GetField(2, c.text, ','));
    return true;
}

bool motorPower(Cell& c) {
    const auto v = ReadInteger(c.text);
    if (!v) return false;
    // These values stand for events, so they are picked out before the percentage is worked out;
    // 100 would otherwise show as 39 %.
    const char* event = *v == 40    ? "MOTOR RESTART"
                        : *v == 100 ? "OVERCURRENT or SHORT-CIRCUIT"
                        : *v == 39  ? "5x MOTOR RESTART "
                                    : nullptr;
    if (event) {
        c.out.text = event;
        c.out.flag = Flag::MotorEvent;
        // A motor event gets an error line but does not raise the error count.
        c.record();
        return true;
    }
    // 250 and 254 are shown as full power, 100 %. Other values are cut down to whole percents: 128
    // gives 12800 / 255 = 50. The wide type keeps the product from overflowing.
    const long long p = (*v == 250 || *v == 254) ? 255 : *v;
    AppendInteger(c.out.text, p * 100 / 255);
    c.out.text += " %";
    // Power below 250 is only coloured; it makes no error line.
    if (*v < 250) c.out.flag = Flag::Warning;
    return true;
}

// Reads two numbers from fixed places in the text, four characters each. If the first fails,
// nothing has been written or recorded yet.
bool flightControlFlags(Cell& c) {
    const auto first = FlightControlFirstByte(c.text);
    if (!first) return false;
    const uint32_t a = *first;
    std::string& s = c.out.text;
    s.append(c.text);
    s += ": ";
    // The first two bits add their words when clear, the later ones when set, so a first number of
    // 3 adds nothing.
    if (!(a & 1)) s += "MOT OFF ";
    if (!(a & 2)) s += "NOFLY ";
    if (a & 4) s += "CAL. ";
    if (a & 8) s += "START ";
    if (a & 16) {
        s += "EMERG_LAND ";
        c.out.flag = Flag::Error;
        c.record();
        c.count();
    }
    if (a & 32) {
        s += "LOWBAT ";
        c.out.flag = Flag::Error;
        // Low battery gets an error line and the error colour but, unlike the emergency landing,
        // is left out of the error count.
        c.record();
    }
    // The two direction bits cancel each other: with both set neither word appears.
    if ((a & 64) && !(a & 128)) s += "UP ";
    if ((a & 128) && !(a & 64)) s += "DN ";

    // The first byte's flags and records stand even when the second byte fails.
    const auto second = ReadInteger(Substring(c.text, 6, 4));
    if (!second) return false;
    const auto b = static_cast<uint32_t>(*second);
    if (b & 1) s += "CF ";
    if (b & 2) s += "AH ";
    if (b & 4) {
        s += "FAILSAFE ";
        c.out.flag = Flag::Error;
        c.record();
        // A cell with both EMERG_LAND and FAILSAFE adds 2 to the error count but is still one
        // recorded cell.
        c.count();
    }
    if (b & 8) s += "O1 ";
    if (b & 16) s += "O2 ";
    return true;
}

// Fills c.out.text; false on a conversion failure (flags and records made so far stand).
bool decode(Rule rule, Cell& c) {
    const std::string_view t = c.text;
    switch (rule) {
        case Rule::None:
            c.out.text.assign(t);
            return true;
        case Rule::NCFlag:
            return navigationFlags(c);
        case Rule::ErrorCode: {
            const auto v = ReadInteger(t);
            if (!v) return false;
            if (c.errorCodes)
                c.errorCodes->appendText(c.out.text, *v);
            else
                AppendInteger(c.out.text, *v);
            // Zero and negative codes are shown without a flag and are not errors.
            if (*v > 0) {
                c.out.flag = Flag::Error;
                c.record();
                c.count();
            }
            return true;
        }
        case Rule::MagnetField: {
            const auto v = ReadInteger(t);
            if (!v) return false;
            AppendInteger(c.out.text, *v);
            c.out.text += " %";
            // 76 to 124 passes, both ends included; 75 or 125 is a warning that gets an error line
            // but does not count as an error.
            if (*v > 124 || *v < 76) {
                c.out.flag = Flag::Warning;
                c.record();
            }
            return true;
        }
        case Rule::FlightTime: {
            const auto v = ReadInteger(t);
            if (!v) return false;
            // 125 seconds give 2 minutes and 5 seconds, "2:05". Hours are not split off, so 3661
            // starts with 61 minutes.
            AppendPattern(c.out.text, *v / 60, kMinutes);
            AppendPattern(c.out.text, *v % 60, kSeconds);
            return true;
        }
        // The logged text is not checked to be a number, so this rule cannot fail; the same holds
        // for Current.
        case Rule::Voltage:
            c.out.text.append(t);
            c.out.text += " V";
            return true;
        case Rule::Current:
            c.out.text.append(t);
            c.out.text += " A";
            return true;
        case Rule::ScaledCurrent: {
            const auto d = ReadDecimal(t);
            // The logged value is in tenths of an ampere: 123 gives 12.3 A. It is scaled first,
            // and the result must then fit a float.
            const auto f = d ? toSingle(*d * 0.1) : std::nullopt;
            if (!f) return false;
            AppendPattern(c.out.text, *f, kAmperes);
            return true;
        }
        case Rule::Temperature: {
            const auto d = ReadDecimal(t);
            const auto f = d ? toSingle(*d) : std::nullopt;
            if (!f) return false;
            AppendPattern(c.out.text, *f, kCelsius);
            return true;
        }
        case Rule::Compass:
            return compass(c);
        case Rule::Elevation: {
            const auto d = ReadDecimal(t);
            const auto f = d ? toSingle(*d) : std::nullopt;
            if (!f) return false;
            AppendPattern(c.out.text, *f, kMetres2);
            return true;
        }
        case Rule::Altimeter:
            return altimeter(c);
        case Rule::Angle: {
            const auto d = ReadDecimal(t);
            if (!d) return false;
            AppendPattern(c.out.text, *d, kDegrees);
            // Exactly 60 or -60 is not flagged, and the warning only colours the cell.
            if (*d > 60 || *d < -60) c.out.flag = Flag::Warning;
            return true;
        }
        case Rule::Bearing:
        case Rule::Capacity:
        case Rule::ErrorCounter: {
            const auto v = ReadInteger(t);
            if (!v) return false;
            AppendInteger(c.out.text, *v);
            if (rule == Rule::Bearing) c.out.text += " " TS_DEGREE;
            if (rule == Rule::Capacity) c.out.text += " mAh";
            return true;
        }
        case Rule::MotorPower:
            return motorPower(c);
        case Rule::Speed:
        case Rule::TargetDistance: {
            const auto v = ReadInteger(t);
            if (!v) return false;
            // Speeds are logged in hundredths and distances in tenths: 250 is 2.5 m/s as a speed
            // and 25 m as a distance.
            if (rule == Rule::Speed)
                AppendPattern(c.out.text, *v * 0.01, kMetresPerSecond);
            else
                AppendPattern(c.out.text, *v * 0.1, kMetres1);
            return true;
        }
        case Rule::Speak: {
            const auto v = ReadInteger(t);
            if (!v) return false;
            // A 0 leaves the cell empty, and a number without an event text is shown as logged.
            if (const char* e = *v == 0 ? nullptr : EventTextFor(*v)) {
                c.out.text = e;
            } else if (*v != 0) {
                c.out.text.assign(t);
            }
            return true;
        }
        case Rule::FCFlags2:
            return flightControlFlags(c);
    }
    // Each case above returns, so only a rule without a case gets here; its cell stays as logged.
    c.out.text.assign(t);
    return true;
}

}  // namespace

// Resets each result in `out` first, so one DecodedCell can serve cell after cell without carrying
// anything over. `text` must not be a view into out.text, which is cleared before `text` is read.
void ParseValueInto(Rule rule, std::string_view text, const ErrorCodeTexts* errorCodes,
                    DecodedCell& out) {
    out.text.clear();
    out.flag = Flag::None;
    out.recorded = false;
    out.counted = 0;
    if (rule == Rule::None) {
        out.text.assign(text);
        return;
    }
    Cell c{text, errorCodes, out};
    if (!decode(rule, c)) {
        // Whatever the rule wrote before it failed gives way to the cell as logged.
        out.text.clear();
        if (rule == Rule::Compass)
            appendCompassText(out.text, text);
        else
            out.text.assign(text);
    }
}

std::optional<double> AltimeterMetres(std::string_view text) {
    // The reader stores a logged "25.00" as "25,00": a number is metres. The device's own form
    // has a symbol after the comma ("500,'+'"), never digits alone.
    if (const auto metres = ReadDecimal(text)) return metres;
    if (CountChar(text, ',') <= 1) return std::nullopt;
    const auto d = ReadDecimal(GetField(1, text, ','));
    if (!d) return std::nullopt;
    // The device's form counts in steps of 0.05 m, so "500" before the comma is 25 metres.
    return *d * 0.05;
}

std::optional<double> CompassHeading(std::string_view text) {
    // The heading is what follows the last semicolon: "350;10;12" gives 12. Without a semicolon
    // the whole text is read.
    const size_t semicolon = text.rfind(';');
    const std::optional<double> value =
        ReadDecimal(semicolon == std::string_view::npos ? text : text.substr(semicolon + 1));
    // Infinity and NaN are refused, so a caller gets a finite number or none.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<uint32_t> FlightControlFirstByte(std::string_view text) {
    const auto v = ReadInteger(Substring(text, 1, 4));
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

// Makes a new DecodedCell on each call; a loop over many cells can keep one and call
// ParseValueInto to reuse its text buffer.
DecodedCell ParseValue(Rule rule, std::string_view text, const ErrorCodeTexts* errorCodes) {
    DecodedCell out;
    ParseValueInto(rule, text, errorCodes, out);
    return out;
}

void DecodeState::add(const DecodedCell& cell, std::string_view columnName, int row, int column) {
    // The column alone makes the option available, whatever its cells hold.
    if (columnName == "ele_raw") useRawGpsAvailable = true;
    // errorLines->add is reached only for a recorded cell. When it returns false, the cell enters
    // neither the fault tally nor the entry counts; without a list, each recorded cell enters
    // them.
    if (cell.recorded && (!errorLines || errorLines->add(row, column))) {
        if (faults) faults->add(columnName, cell.text, row, column);
        // Recorded cells with any flag but Error, motor events among them, go to the warnings.
        ++(cell.flag == Flag::Error ? errorEntries : warningEntries);
    }
    // Added outside the test above, so a cell the error lines turned down still adds its errors,
    // and adding the same cell twice counts them twice.
    errorCount += cell.counted;
}

DecodedCell DecodeCell(Rule rule, std::string_view columnName, std::string_view text, int row,
                       int column, DecodeState& state) {
    DecodedCell out = ParseValue(rule, text, state.errorCodes);
    state.add(out, columnName, row, column);
    return out;
}

}  // namespace ts
