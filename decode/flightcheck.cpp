#include "flightcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>

#include "datafiles.h"
#include "inifile.h"
#include "logtime.h"
#include "numbers.h"
#include "numbertext.h"
#include "platform.h"
#include "textutil.h"

namespace ts {
namespace {

constexpr int kMotors = 12;
// The reader's columns of "MotorCurrent" and "BL_Temperature".
constexpr const char* kMotorColumns[kMotors] = {
    "M1_Current", "M2_Current", "M3_Current", "M4_Current",  "M5_Current",  "M6_Current",
    "M7_Current", "M8_Current", "M9_Current", "M10_Current", "M11_Current", "M12_Current"};
constexpr const char* kEscColumns[kMotors] = {"BL1_Temp", "BL2_Temp",  "BL3_Temp",  "BL4_Temp",
                                              "BL5_Temp", "BL6_Temp",  "BL7_Temp",  "BL8_Temp",
                                              "BL9_Temp", "BL10_Temp", "BL11_Temp", "BL12_Temp"};

// The checks' order in CheckDefinitions(), which their results keep.
enum Check : size_t {
    kCellVoltage,
    kLandingVoltage,
    kCapacity,
    kResistance,
    kBalance,
    kDropout,
    kEscTemperature,
    kSatellites,
    kJumps,
    kCompass,
    kBus,
    kTilt,
    kFaults,
    kLogEnd,
    kCheckCount
};

// A cell of a fully charged LiPo holds 4.2 V; 4.25 leaves room for the sensor's error.
constexpr double kFullCellVolts = 4.25;
constexpr double kResistanceStepAmps = 5;
constexpr int kResistanceSteps = 10;
constexpr double kRunningAmps = 0.5;
constexpr double kDropoutAmps = 0.2;
constexpr double kOthersAmps = 2;
constexpr int kDropoutPoints = 2;
constexpr double kJumpSpeed = 30;  // m/s: twice what a survey multicopter flies flat out
constexpr int kFieldLow = 76, kFieldHigh = 124;  // the decoder's limits of "MagnetField"

std::optional<double> Decimal(std::string_view text) {
    // Most motor, temperature and counter cells are a few digits alone: read them here.
    if (!text.empty() && text.size() <= 3) {
        int v = 0;
        bool digits = true;
        for (const char ch : text) {
            digits = digits && ch >= '0' && ch <= '9';
            v = v * 10 + (ch - '0');
        }
        if (digits) return v;
    }
    const auto v = ReadDecimal(text);
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e7) return std::nullopt;
    return v;
}

std::optional<double> Decimal(const LogTable& table, int column, int r) {
    if (column < 0) return std::nullopt;
    return Decimal(table.cell(column, r));
}

std::string Point(int row) { return "point " + GroupedIntegerText(row); }

// The first "NAME: N" information line's number, for the metadata's battery.
std::optional<double> InformationNumber(const std::vector<std::string>* lines,
                                        std::string_view name) {
    if (!lines) return std::nullopt;
    for (const std::string& line : *lines) {
        const std::string_view l = Trim(line);
        if (l.size() > name.size() + 1 && l.substr(0, name.size()) == name && l[name.size()] == ':')
            if (const auto v = ReadDecimal(Trim(l.substr(name.size() + 1))); v && *v > 0) return v;
    }
    return std::nullopt;
}

struct Worst {
    double value = 0;
    int row = 0;
    // The point's time of day, held in place: a worst point may change at every row.
    char timeText[15] = {};
    uint8_t timeSize = 0;
    std::string_view time() const { return {timeText, timeSize}; }
};

Worst MakeWorst(double value, int row, std::string_view time) {
    Worst w{value, row, {}, 0};
    w.timeSize = static_cast<uint8_t>(std::min(time.size(), sizeof w.timeText));
    std::copy_n(time.data(), w.timeSize, w.timeText);
    return w;
}

}  // namespace

const char* CheckVerdictName(CheckVerdict v) {
    switch (v) {
        case CheckVerdict::Pass:
            return "pass";
        case CheckVerdict::Info:
            return "info";
        case CheckVerdict::Warn:
            return "warn";
        case CheckVerdict::Fail:
            return "fail";
        case CheckVerdict::None:
            break;
    }
    return "none";
}

const char* OverallVerdictText(CheckVerdict worst) {
    if (worst == CheckVerdict::Fail) return "Do not fly until checked";
    if (worst == CheckVerdict::Warn) return "Check before the next flight";
    return "Passed";
}

const char* OverallVerdictName(CheckVerdict worst) {
    return worst == CheckVerdict::Fail ? "fail" : worst == CheckVerdict::Warn ? "warn" : "pass";
}

CheckVerdict FlightCheck::worst() const {
    CheckVerdict w = CheckVerdict::None;
    for (const CheckResult& c : checks) w = std::max(w, c.verdict);
    return w;
}

// The defaults and where they come from: docs/decisions.md.
const std::vector<CheckDefinition>& CheckDefinitions() {
    static const std::vector<CheckDefinition> table = {
        {"battery.cell_voltage", "Lowest cell voltage", "V", {3.5, 3.3}},
        {"battery.landing_voltage", "Cell voltage at landing", "V", {3.6, 3.4}},
        {"battery.capacity", "Pack used", "%", {80, 90}},
        {"battery.resistance", "Pack resistance", "mOhm", {}},
        {"motors.balance", "Motor balance", "%", {15, 25}},
        {"motors.dropout", "Motor dropouts", "", {std::nullopt, 1}},
        {"esc.temperature", "ESC temperature", "°C", {80, 100}},
        {"gps.satellites", "Satellites", "", {6, 4}},
        {"gps.jumps", "Position jumps", "", {1, 3}},
        {"compass.field", "Compass field", "%", {5, 25}},
        {"bus.errors", "Bus errors", "", {std::nullopt, 1}},
        {"attitude.tilt", "Greatest tilt", "°", {35, 50}},
        {"faults.logged", "Logged faults", "", {1, 1}},
        {"log.end", "End of the log", "", {std::nullopt, 1}},
    };
    return table;
}

// The defaults and their reasons: docs/decisions.md.
const std::vector<TrendDefinition>& TrendDefinitions() {
    using W = TrendDefinition::Worse;
    static const std::vector<TrendDefinition> table = {
        {"motors.balance", "%", 10, W::EitherWay, false},
        {"battery.resistance", "mOhm", 30, W::Higher, true},
        {"esc.temperature", "°C", 15, W::Higher, false},
        {"battery.cell_voltage", "V", 0.15, W::Lower, false},
        {"battery.capacity_rate", "mAh/min", 20, W::Higher, true},
    };
    return table;
}

CheckSettings::CheckSettings() {
    for (const CheckDefinition& d : CheckDefinitions()) thresholds_.push_back(d.defaults);
    for (const TrendDefinition& d : TrendDefinitions()) trendLimits_.push_back(d.limit);
}

void CheckSettings::apply(const IniFile& file, std::string* leftOut) {
    const auto read = [&](const std::string& section, const char* key) -> std::optional<double> {
        const auto text = file.value(section, key);
        if (!text) return std::nullopt;
        std::string number(Trim(*text));
        DecimalComma(number);  // the reader's numbers have the table's decimal comma
        const auto v = ReadDecimal(number);
        if (!v || !std::isfinite(*v)) {
            if (leftOut) {
                if (!leftOut->empty()) *leftOut += ", ";
                *leftOut += "[" + section + "] " + key + "=" + *text;
            }
            return std::nullopt;
        }
        return v;
    };
    const std::vector<CheckDefinition>& defs = CheckDefinitions();
    for (size_t i = 0; i < defs.size(); ++i)
        for (const char* key : {"warn", "fail"})
            if (const auto v = read(defs[i].id, key))
                (key[0] == 'w' ? thresholds_[i].warn : thresholds_[i].fail) = *v;
    const std::vector<TrendDefinition>& trends = TrendDefinitions();
    for (size_t i = 0; i < trends.size(); ++i)
        if (const auto v = read(std::string("trend.") + trends[i].id, "limit"))
            trendLimits_[i] = *v;
}

CheckSettings CheckSettings::load(const std::string& thresholdsFile, std::string* messages) {
    CheckSettings settings;
    const auto read = [&](const std::string& path) {
        std::string leftOut;
        settings.apply(IniFile::load(path), &leftOut);
        if (!leftOut.empty() && messages)
            *messages += path + ": not a number, the default kept: " + leftOut + "\n";
    };
    // The last folder's first, so the first folder's keys win.
    const std::vector<std::string> folders = DataFolders();
    std::error_code ec;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const std::filesystem::path p = os::PathOf(*it) / kCheckFileName;
        if (std::filesystem::is_regular_file(p, ec)) read(os::Utf8Of(p));
    }
    if (!thresholdsFile.empty()) read(thresholdsFile);
    return settings;
}

namespace {

struct Columns {
    int time = -1, sat = -1, field = -1, i2c = -1, spi = -1, nick = -1, roll = -1;
    int motor[kMotors] = {}, temp[kMotors] = {};
    int motors = 0;             // motor columns found
    bool motorsInARow = false;  // side by side, as the reader lays out "MotorCurrent"
};

Columns FindColumns(const LogTable& table) {
    Columns c;
    const auto exact = [&](const char* name) { return ExactColumn(table, name); };
    c.time = exact("time");
    c.sat = exact("sat");
    c.field = exact("MagnetField");
    c.i2c = exact("FC_I2C_ErrorCounter");
    c.spi = exact("FC_SPI_ErrorCounter");
    c.nick = exact("NickAngle");
    c.roll = exact("RollAngle");
    for (int m = 0; m < kMotors; ++m) {
        c.motor[m] = exact(kMotorColumns[m]);
        c.temp[m] = exact(kEscColumns[m]);
        if (c.motor[m] >= 0 || c.temp[m] >= 0) c.motors = m + 1;
    }
    c.motorsInARow = c.motors > 0;
    for (int m = 0; m < c.motors; ++m)
        if (c.motor[m] != c.motor[0] + m || c.motor[0] < 0) c.motorsInARow = false;
    return c;
}

// The cells of a row that the check reads, as numbers in this order; NaN: none (no column, or
// no number there). Read apart from the pass, they hold nothing that depends on the rows before.
enum RowCell : size_t {
    kI2c,
    kSpi,
    kSats,  // "sat" and "MagnetField" as integers
    kField,
    kNick,
    kRoll,
    kDraw,                    // kMotors motor currents
    kTemp = kDraw + kMotors,  // kMotors ESC temperatures
    kRowCells = kTemp + kMotors
};

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

double NumberOr(std::optional<double> v) { return v ? *v : kNoNumber; }
double NumberOr(std::optional<int32_t> v) { return v ? *v : kNoNumber; }
std::optional<double> Number(double v) {
    if (std::isnan(v)) return std::nullopt;
    return v;
}

}  // namespace

// What readCells reads of a row. The time of day as Worst keeps it.
struct FlightCheckPass::RowCells {
    double v[kRowCells];
    char timeText[sizeof Worst::timeText];
    uint8_t timeSize;
    std::string_view time() const { return {timeText, timeSize}; }
};
static_assert(sizeof(FlightCheckPass::RowCells) == FlightCheckPass::kCellBytes);
static_assert(std::is_trivially_copyable_v<FlightCheckPass::RowCells>);

namespace {

void ReadRowCells(const Columns& c, const LogTable& table, int r,
                  FlightCheckPass::RowCells& cells) {
    const std::string_view time =
        c.time >= 0 ? TimeOfDayText(table.cell(c.time, r)) : std::string_view();
    cells.timeSize = static_cast<uint8_t>(std::min(time.size(), sizeof cells.timeText));
    std::copy_n(time.data(), cells.timeSize, cells.timeText);
    double* v = cells.v;
    const auto integer = [&](int column) {
        return column >= 0 ? NumberOr(ReadInteger(table.cell(column, r))) : kNoNumber;
    };
    v[kI2c] = NumberOr(Decimal(table, c.i2c, r));
    v[kSpi] = NumberOr(Decimal(table, c.spi, r));
    v[kSats] = integer(c.sat);
    v[kField] = integer(c.field);
    v[kNick] = NumberOr(Decimal(table, c.nick, r));
    v[kRoll] = NumberOr(Decimal(table, c.roll, r));
    std::fill(v + kDraw, v + kRowCells, kNoNumber);
    if (c.motorsInARow) {
        double* draw = v + kDraw;
        table.forEachCell(r, c.motor[0], c.motor[0] + c.motors,
                          [&](std::string_view text) { *draw++ = NumberOr(Decimal(text)); });
    } else {
        for (int m = 0; m < c.motors; ++m) v[kDraw + m] = NumberOr(Decimal(table, c.motor[m], r));
    }
    for (int m = 0; m < c.motors; ++m) v[kTemp + m] = NumberOr(Decimal(table, c.temp[m], r));
}

}  // namespace

struct FlightCheckPass::State {
    Columns c;
    std::vector<std::string> names;  // of the columns, for the column each result names
    // Columns only named in the results.
    int voltage = -1, capacity = -1, altimeter = -1, lat = -1;

    double maxVoltage = 0;
    std::optional<Worst> lowVoltage;
    int firstVoltage = 0, lastVoltage = 0;
    std::optional<Worst> landingVoltage;

    std::optional<double> lastV, lastI;  // of the point before, when it flew
    std::vector<double> resistances;     // mΩ of each step
    int firstFlying = 0, lastFlying = 0;

    double motorSum[kMotors] = {};
    int motorCount[kMotors] = {};
    bool motorRan[kMotors] = {};  // above kOthersAmps somewhere in flight
    int lowPoints[kMotors] = {};
    int dropouts = 0;
    std::optional<Worst> dropout;
    int dropoutMotor = 0, dropoutLast = 0, dropoutPoints = 0;
    std::optional<Worst> hottest[kMotors];

    std::optional<Worst> fewestSats;
    std::optional<double> belowFrom;  // time the satellites fell below the warn threshold
    int belowFirst = 0;
    double longestBelow = -1;
    int longestFirst = 0, longestLast = 0;

    int jumps = 0;
    std::optional<Worst> fastestJump;

    int fieldPoints = 0, fieldOutside = 0;
    std::optional<Worst> worstField;

    std::optional<double> lastI2c, lastSpi;
    double busRise = 0;
    std::optional<Worst> firstBusError;
    int busColumn = -1;

    std::optional<Worst> tilt;
    int tiltColumn = -1;

    std::optional<double> lastRowVoltage;
    std::optional<double> lastRowHeight;
    int lastRow = 0;
};

FlightCheckPass::FlightCheckPass(CheckSettings settings)
    : settings_(std::move(settings)), s_(std::make_unique<State>()) {}
FlightCheckPass::~FlightCheckPass() = default;
FlightCheckPass::FlightCheckPass(FlightCheckPass&&) noexcept = default;
FlightCheckPass& FlightCheckPass::operator=(FlightCheckPass&&) noexcept = default;

void FlightCheckPass::start(const LogTable& table) {
    s_ = std::make_unique<State>();
    s_->c = FindColumns(table);
    s_->voltage = AnyCaseColumn(table, "Voltage");
    s_->capacity = AnyCaseColumn(table, "Capacity");
    s_->altimeter = ExactColumn(table, "Altimeter");
    s_->lat = ExactColumn(table, "Lat");
    for (int column = 0; column < table.columnCount(); ++column)
        s_->names.emplace_back(table.cell(column, 0));
}

void FlightCheckPass::readCells(const LogTable& header, const LogTable& rows, int from, int to,
                                std::string& out) {
    const Columns c = FindColumns(header);
    RowCells cells;
    out.reserve(out.size() + static_cast<size_t>(std::max(to - from, 0)) * sizeof cells);
    for (int r = from; r < to; ++r) {
        ReadRowCells(c, rows, r, cells);
        out.append(reinterpret_cast<const char*>(&cells), sizeof cells);
    }
}

void FlightCheckPass::row(const LogTable& table, int r, int number,
                          const FlightSummaryPass& summary) {
    RowCells cells;
    ReadRowCells(s_->c, table, r, cells);
    judge(summary.lastRow(), number, cells);
}

void FlightCheckPass::row(const FlightSummaryPass::RowFacts& facts, int number,
                          std::string_view cells) {
    RowCells read;
    if (cells.size() != sizeof read) return;
    std::memcpy(&read, cells.data(), sizeof read);
    judge(facts, number, read);
}

void FlightCheckPass::judge(const FlightSummaryPass::RowFacts& facts, int number,
                            const RowCells& cells) {
    State& s = *s_;
    const Columns& c = s.c;
    const double* v = cells.v;
    const bool flying = facts.flying;
    const std::optional<double> time = facts.time;
    const auto worst = [&](std::optional<Worst>& w, double value, bool higher) {
        if (w && !(higher ? value > w->value : value < w->value)) return;
        w = MakeWorst(value, number, cells.time());
    };

    const std::optional<double> volts = facts.voltage, amps = facts.current;
    if (volts) s.maxVoltage = std::max(s.maxVoltage, *volts);
    s.lastRowVoltage = volts;
    s.lastRowHeight = facts.height;
    s.lastRow = number;

    // Positions, whether flying or not: a jump on the ground is as wrong as one in the air.
    if (facts.speed && *facts.speed > kJumpSpeed) {
        ++s.jumps;
        worst(s.fastestJump, *facts.speed, true);
    }

    const auto i2c = Number(v[kI2c]);
    const auto spi = Number(v[kSpi]);
    if (flying) {
        const auto rise = [&](std::optional<double> now, std::optional<double> before) {
            return now && before && *now > *before ? *now - *before : 0.0;
        };
        const double up = rise(i2c, s.lastI2c) + rise(spi, s.lastSpi);
        if (up > 0) {
            if (!s.firstBusError) {
                worst(s.firstBusError, up, true);
                s.busColumn = rise(i2c, s.lastI2c) > 0 ? c.i2c : c.spi;
            }
            s.busRise += up;
        }
    }
    if (i2c) s.lastI2c = i2c;
    if (spi) s.lastSpi = spi;

    if (!flying) {
        s.lastV.reset();
        s.lastI.reset();
        for (int& p : s.lowPoints) p = 0;
        if (s.belowFrom) s.belowFrom.reset();
        return;
    }
    if (!s.firstFlying) s.firstFlying = number;
    s.lastFlying = number;

    if (volts) {
        worst(s.lowVoltage, *volts, false);
        if (!s.firstVoltage) s.firstVoltage = number;
        s.lastVoltage = number;
        s.landingVoltage.reset();
        worst(s.landingVoltage, *volts, false);
    }
    if (volts && amps && s.lastV && s.lastI && std::abs(*amps - *s.lastI) >= kResistanceStepAmps)
        s.resistances.push_back(-(*volts - *s.lastV) / (*amps - *s.lastI) * 1000);
    s.lastV = volts;
    s.lastI = amps;

    double draws[kMotors];
    bool has[kMotors] = {};
    const auto draw = [&](int m, std::optional<double> a) {
        if (!a) return;
        draws[m] = *a;
        has[m] = true;
        s.motorSum[m] += *a;
        ++s.motorCount[m];
        if (*a > kOthersAmps) s.motorRan[m] = true;
    };
    for (int m = 0; m < s.c.motors; ++m) draw(m, Number(v[kDraw + m]));
    for (int m = 0; m < s.c.motors; ++m) {
        // Only a motor that drew current can count as running: the others' ESCs are not read.
        if (c.temp[m] >= 0 && (c.motor[m] < 0 || s.motorSum[m] > 0))
            if (const auto t = Number(v[kTemp + m])) worst(s.hottest[m], *t, true);
    }
    for (int m = 0; m < s.c.motors; ++m) {
        bool othersDraw = false;
        if (has[m] && s.motorRan[m] && draws[m] < kDropoutAmps) {
            othersDraw = true;
            int others = 0;
            for (int o = 0; o < s.c.motors; ++o)
                if (o != m && s.motorRan[o]) {
                    ++others;
                    if (!has[o] || draws[o] <= kOthersAmps) othersDraw = false;
                }
            othersDraw = othersDraw && others > 0;
        }
        if (!othersDraw) {
            s.lowPoints[m] = 0;
            continue;
        }
        if (++s.lowPoints[m] == kDropoutPoints) {
            ++s.dropouts;
            if (!s.dropout) {
                s.dropout = MakeWorst(number - kDropoutPoints + 1, number - kDropoutPoints + 1, {});
                s.dropoutMotor = m + 1;
            }
        }
        if (s.dropout && s.dropoutMotor == m + 1 && s.lowPoints[m] >= kDropoutPoints &&
            number - s.lowPoints[m] + 1 == s.dropout->row) {
            s.dropoutLast = number;
            s.dropoutPoints = s.lowPoints[m];
        }
    }

    if (c.sat >= 0)
        if (const auto sats = Number(v[kSats])) {
            worst(s.fewestSats, *sats, false);
            const auto limit = settings_.of(kSatellites).warn;
            if (limit && *sats < *limit && time) {
                if (!s.belowFrom) {
                    s.belowFrom = time;
                    s.belowFirst = number;
                }
                const double span = *time - *s.belowFrom;
                if (span > s.longestBelow) {
                    s.longestBelow = span;
                    s.longestFirst = s.belowFirst;
                    s.longestLast = number;
                }
            } else {
                s.belowFrom.reset();
            }
        }

    if (c.field >= 0)
        if (const auto number = Number(v[kField])) {
            const auto field = static_cast<int32_t>(*number);
            ++s.fieldPoints;
            if (field < kFieldLow || field > kFieldHigh) {
                ++s.fieldOutside;
                const double off = field < kFieldLow ? kFieldLow - field : field - kFieldHigh;
                worst(s.worstField, off, true);
            }
        }

    for (const auto& [cell, column] : {std::pair{v[kNick], c.nick}, std::pair{v[kRoll], c.roll}})
        if (const auto angle = Number(cell)) {
            if (!s.tilt || std::abs(*angle) > s.tilt->value) s.tiltColumn = column;
            worst(s.tilt, std::abs(*angle), true);
        }
}

namespace {

// Judges `value` by the thresholds: above them, or below them when `below`.
CheckVerdict Judge(double value, const CheckThresholds& t, bool below, bool reaching) {
    const auto beyond = [&](std::optional<double> limit) {
        if (!limit) return false;
        if (below) return value < *limit;
        return reaching ? value >= *limit : value > *limit;
    };
    if (beyond(t.fail)) return CheckVerdict::Fail;
    if (beyond(t.warn)) return CheckVerdict::Warn;
    return CheckVerdict::Pass;
}

std::string At(const Worst& w) {
    std::string out = Point(w.row);
    if (w.timeSize) (out += ", ") += w.time();
    return out;
}

}  // namespace

FlightCheck FlightCheckPass::finish(const FlightSummary& summary,
                                    const CheckLogFacts& facts) const {
    const State& s = *s_;
    const std::vector<CheckDefinition>& defs = CheckDefinitions();
    FlightCheck out;
    for (size_t i = 0; i < defs.size(); ++i) {
        CheckResult r;
        r.id = defs[i].id;
        r.title = defs[i].title;
        r.unit = defs[i].unit;
        r.thresholds = settings_.of(i);
        out.checks.push_back(std::move(r));
    }
    const auto set = [&](size_t i, double value, CheckVerdict verdict, std::string finding,
                         int point = 0, int first = 0, int last = 0) {
        CheckResult& r = out.checks[i];
        r.value = value;
        r.verdict = verdict;
        r.finding = std::move(finding);
        r.point = point;
        r.first = first;
        r.last = last;
    };
    const auto none = [&](size_t i, std::string finding) {
        out.checks[i].finding = std::move(finding);
    };
    const auto th = [&](size_t i) { return settings_.of(i); };

    // Cells: the metadata's, else the fewest that can hold the highest voltage.
    std::optional<double> cells = InformationNumber(facts.information, "Cells");
    bool cellsGuessed = false;
    if (!cells && s.maxVoltage > 0) {
        cells = std::ceil(s.maxVoltage / kFullCellVolts - 1e-9);
        cellsGuessed = true;
    }
    const std::string cellText = cells
                                     ? " (" + IntToText(static_cast<long long>(*cells)) + " cells" +
                                           (cellsGuessed ? ", from the highest voltage" : "") + ")"
                                     : std::string();
    if (s.lowVoltage && cells) {
        const double v = s.lowVoltage->value / *cells;
        set(kCellVoltage, v, Judge(v, th(kCellVoltage), true, false),
            "Lowest " + CommaFixedText(v, 2) + " V per cell at " + At(*s.lowVoltage) + cellText,
            s.lowVoltage->row, s.firstVoltage, s.lastVoltage);
    } else {
        none(kCellVoltage, "No voltage in flight");
    }
    if (s.landingVoltage && cells) {
        const double v = s.landingVoltage->value / *cells;
        set(kLandingVoltage, v, Judge(v, th(kLandingVoltage), true, false),
            CommaFixedText(v, 2) + " V per cell at the last point in flight, " +
                At(*s.landingVoltage) + cellText,
            s.landingVoltage->row, s.firstVoltage, s.lastVoltage);
    } else {
        none(kLandingVoltage, "No voltage in flight");
    }

    const auto rated = InformationNumber(facts.information, "Capacity");
    if (summary.capacityUsed && rated) {
        const double share = *summary.capacityUsed / *rated * 100;
        set(kCapacity, share, Judge(share, th(kCapacity), false, false),
            CommaFixedText(share, 0) + " % of the pack used (" +
                GroupedIntegerText(std::llround(*summary.capacityUsed)) + " of " +
                GroupedIntegerText(std::llround(*rated)) + " mAh)");
    } else {
        none(kCapacity, summary.capacityUsed ? "No rated capacity in the log's metadata"
                                             : "No capacity counter");
    }

    if (static_cast<int>(s.resistances.size()) >= kResistanceSteps) {
        std::vector<double> r = s.resistances;
        const size_t mid = r.size() / 2;
        std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(mid), r.end());
        double median = r[mid];
        if (r.size() % 2 == 0)
            median = (median +
                      *std::max_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(mid))) /
                     2;
        set(kResistance, median, CheckVerdict::Info,
            "About " + CommaFixedText(median, 0) + " mOhm from " + IntToText(r.size()) +
                " steps of the current",
            0, s.firstFlying, s.lastFlying);
    } else {
        none(kResistance, "Too few steps of the current in flight to tell");
    }

    // The running motors: a mean current in flight above kRunningAmps.
    std::vector<int> running;
    double sum = 0;
    for (int m = 0; m < s.c.motors; ++m)
        if (s.motorCount[m] && s.motorSum[m] / s.motorCount[m] > kRunningAmps) {
            running.push_back(m);
            sum += s.motorSum[m] / s.motorCount[m];
        }
    int worstMotor = -1;
    if (running.size() >= 2) {
        const double mean = sum / static_cast<double>(running.size());
        const double others = static_cast<double>(running.size() - 1);
        for (const int m : running) {
            const double own = s.motorSum[m] / s.motorCount[m];
            const double rest = (sum - own) / others;
            out.motors.push_back({m + 1, own, (own - rest) / rest * 100});
        }
        worstMotor = running[0];
        double deviation = -1;
        for (const int m : running) {
            const double d = std::abs(s.motorSum[m] / s.motorCount[m] - mean) / mean * 100;
            if (d > deviation) {
                deviation = d;
                worstMotor = m;
            }
        }
        const double own = s.motorSum[worstMotor] / s.motorCount[worstMotor];
        set(kBalance, deviation, Judge(deviation, th(kBalance), false, true),
            "Motor " + IntToText(worstMotor + 1) + " draws " + CommaFixedText(deviation, 1) +
                " % " + (own >= mean ? "more" : "less") + " than the mean of " +
                IntToText(static_cast<long long>(running.size())) + " running motors (" +
                CommaFixedText(own, 1) + " A against " + CommaFixedText(mean, 1) + " A)",
            0, s.firstFlying, s.lastFlying);
    } else {
        none(kBalance, "No motor currents in flight");
    }

    if (running.size() >= 2) {
        if (s.dropout)
            set(kDropout, s.dropouts, Judge(s.dropouts, th(kDropout), false, true),
                "Motor " + IntToText(s.dropoutMotor) + " drew under " +
                    CommaFixedText(kDropoutAmps, 1) + " A for " + IntToText(s.dropoutPoints) +
                    " points from " + Point(s.dropout->row) + " while the others drew over " +
                    CommaFixedText(kOthersAmps, 0) + " A" +
                    (s.dropouts > 1 ? " (" + IntToText(s.dropouts) + " dropouts)" : ""),
                s.dropout->row, s.dropout->row, s.dropoutLast);
        else
            set(kDropout, 0, Judge(0, th(kDropout), false, true), "No motor dropped out", 0,
                s.firstFlying, s.lastFlying);
    } else {
        none(kDropout, "No motor currents in flight");
    }

    // The ESCs of the running motors; without motor currents, every ESC that logged.
    std::optional<Worst> hottest;
    int hotMotor = 0;
    for (int m = 0; m < s.c.motors; ++m) {
        const bool counts =
            running.empty() ? true : std::find(running.begin(), running.end(), m) != running.end();
        if (counts && s.hottest[m] && (!hottest || s.hottest[m]->value > hottest->value)) {
            hottest = s.hottest[m];
            hotMotor = m + 1;
        }
    }
    if (hottest)
        set(kEscTemperature, hottest->value,
            Judge(hottest->value, th(kEscTemperature), false, true),
            "Hottest ESC " + IntToText(hotMotor) + " at " + CommaFixedText(hottest->value, 0) +
                " °C, " + At(*hottest),
            hottest->row, s.firstFlying, s.lastFlying);
    else
        none(kEscTemperature, "No ESC temperatures in flight");

    if (s.fewestSats) {
        std::string finding = "Lowest " + CommaFixedText(s.fewestSats->value, 0) +
                              " satellites at " + At(*s.fewestSats);
        if (s.longestBelow >= 0 && th(kSatellites).warn)
            finding += "; below " + CommaFixedText(*th(kSatellites).warn, 0) + " for " +
                       CommaFixedText(s.longestBelow, 0) + " s from " + Point(s.longestFirst) +
                       " to " + Point(s.longestLast);
        set(kSatellites, s.fewestSats->value,
            Judge(s.fewestSats->value, th(kSatellites), true, false), std::move(finding),
            s.fewestSats->row, s.longestFirst ? s.longestFirst : s.firstFlying,
            s.longestFirst ? s.longestLast : s.lastFlying);
    } else {
        none(kSatellites, "No satellite count in flight");
    }

    if (summary.home) {
        if (s.fastestJump)
            set(kJumps, s.jumps, Judge(s.jumps, th(kJumps), false, true),
                IntToText(s.jumps) + (s.jumps == 1 ? " position jump" : " position jumps") +
                    ", the largest at " + GroupedIntegerText(std::llround(s.fastestJump->value)) +
                    " m/s at " + At(*s.fastestJump),
                s.fastestJump->row);
        else
            set(kJumps, 0, Judge(0, th(kJumps), false, true),
                "No position moved faster than " + CommaFixedText(kJumpSpeed, 0) + " m/s");
    } else {
        none(kJumps, "No valid positions");
    }

    if (s.fieldPoints) {
        const double share = 100.0 * s.fieldOutside / s.fieldPoints;
        std::string finding = CommaFixedText(share, 1) + " % of the points in flight outside " +
                              IntToText(kFieldLow) + "–" + IntToText(kFieldHigh) + " %";
        if (s.worstField) finding += ", the worst at " + At(*s.worstField);
        set(kCompass, share, Judge(share, th(kCompass), false, false), std::move(finding),
            s.worstField ? s.worstField->row : 0, s.firstFlying, s.lastFlying);
    } else {
        none(kCompass, "No compass field in flight");
    }

    if (s.c.i2c >= 0 || s.c.spi >= 0) {
        if (s.firstBusError)
            set(kBus, s.busRise, Judge(s.busRise, th(kBus), false, true),
                "The I2C and SPI error counters rose by " + CommaFixedText(s.busRise, 0) +
                    " in flight, first at " + At(*s.firstBusError),
                s.firstBusError->row, s.firstFlying, s.lastFlying);
        else
            set(kBus, 0, Judge(0, th(kBus), false, true), "No bus errors in flight", 0,
                s.firstFlying, s.lastFlying);
    } else {
        none(kBus, "No bus error counters");
    }

    if (s.tilt)
        set(kTilt, s.tilt->value, Judge(s.tilt->value, th(kTilt), false, false),
            "Greatest tilt " + CommaFixedText(s.tilt->value, 1) + "° at " + At(*s.tilt),
            s.tilt->row, s.firstFlying, s.lastFlying);
    else
        none(kTilt, "No attitude angles in flight");

    {
        const int errors = facts.errorEntries, warnings = facts.warningEntries;
        CheckVerdict v = CheckVerdict::Pass;
        if (th(kFaults).warn && warnings >= *th(kFaults).warn) v = CheckVerdict::Warn;
        if (th(kFaults).fail && errors >= *th(kFaults).fail) v = CheckVerdict::Fail;
        const int first = summary.faults.empty() ? 0 : summary.faults.front().firstRow;
        std::string finding =
            errors + warnings == 0
                ? std::string("No faults logged")
                : IntToText(errors) + (errors == 1 ? " error, " : " errors, ") +
                      IntToText(warnings) + (warnings == 1 ? " warning" : " warnings") +
                      (summary.faults.empty()
                           ? std::string()
                           : "; first " + summary.faults.front().text + " at " + Point(first));
        set(kFaults, errors, v, std::move(finding), first);
    }

    if (!s.lastRow) {
        none(kLogEnd, "No points");
    } else if (summary.endsInAir || facts.cutShort) {
        std::string finding =
            summary.endsInAir ? "The log ends in the air" : "The log is cut short";
        if (summary.endsInAir && s.lastRowHeight)
            finding += " at " + CommaFixedText(*s.lastRowHeight, 1) + " m above take-off";
        if (s.lastRowVoltage) finding += ", " + CommaFixedText(*s.lastRowVoltage, 1) + " V";
        finding += ", " + Point(s.lastRow);
        set(kLogEnd, 1, Judge(1, th(kLogEnd), false, true), std::move(finding), s.lastRow,
            summary.takeOffRow, s.lastRow);
    } else {
        set(kLogEnd, 0, Judge(0, th(kLogEnd), false, true),
            "The log ends on the ground, " + Point(s.lastRow), s.lastRow);
    }

    // The column each result judged, for a window to show its cell.
    const auto name = [&](int column) {
        return column >= 0 && column < static_cast<int>(s.names.size()) ? s.names[column]
                                                                        : std::string();
    };
    const auto motor = [&](const int* columns, int m) { return m >= 0 ? columns[m] : -1; };
    const int columns[kCheckCount] = {
        s.voltage,
        s.voltage,
        s.capacity,
        s.voltage,
        motor(s.c.motor, worstMotor),
        motor(s.c.motor, s.dropoutMotor - 1),
        motor(s.c.temp, hotMotor - 1),
        s.c.sat,
        s.lat,
        s.c.field,
        s.busColumn >= 0 ? s.busColumn : (s.c.i2c >= 0 ? s.c.i2c : s.c.spi),
        s.tiltColumn,
        summary.faults.empty() ? -1 : summary.faults.front().firstColumn,
        s.altimeter};
    for (size_t i = 0; i < out.checks.size(); ++i)
        if (out.checks[i].verdict != CheckVerdict::None) out.checks[i].column = name(columns[i]);
    return out;
}

FlightCheck CheckFlight(const LogTable& table, const CheckLogFacts& facts,
                        const CheckSettings& settings) {
    FlightSummaryPass summary;
    FlightCheckPass checks(settings);
    summary.start(table);
    checks.start(table);
    for (int r = 1; r < table.rowCount(); ++r) {
        summary.row(table, r, r);
        checks.row(table, r, r, summary);
    }
    return checks.finish(summary.finish(FaultTally(), facts.cutShort), facts);
}

}  // namespace ts
