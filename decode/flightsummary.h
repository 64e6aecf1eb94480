#pragma once
// What a pilot asks first after a flight: how long, how far, how high, how fast, how low the
// battery went, what went wrong, and where the copter was last seen. Computed from the log
// table's stored texts, never from what the window shows. Point numbers are table rows.
#include <optional>
#include <string>
#include <vector>

#include "faulttally.h"
#include "logtable.h"
#include "logtime.h"

namespace ts {

// The mean radius of the WGS-84 ellipsoid: haversine distances on this sphere are within
// 0.5 % of the ellipsoid's, far closer than a multicopter's GPS over a flight.
constexpr double kEarthRadiusMetres = 6371008.8;
double HaversineMetres(double lat1, double lon1, double lat2, double lon2);
// The initial bearing of the great circle from the first point to the second, in degrees
// clockwise from north, 0 to below 360.
double InitialBearingDegrees(double lat1, double lon1, double lat2, double lon2);

// A point counts as flying from this height above the first point on (or while its motors
// run): below it the barometer's noise on the ground would start flights.
constexpr double kAirborneHeightMetres = 1.0;
// Speeds from positions leave out pairs of points closer in time than this.
constexpr double kMinSpeedSeconds = 0.5;

struct ValueAt {
    double value = 0;
    int row = 0;
    bool operator==(const ValueAt&) const = default;
};

struct Position {
    double lat = 0;
    double lon = 0;
    int row = 0;
    bool operator==(const Position&) const = default;
};

struct FlightSummary {
    int points = 0;
    std::string start, end;            // "time" texts of the first and last point, as logged
    std::optional<double> duration;    // seconds from the first point's time to the last's
    std::optional<double> interval;    // mean seconds between points that have times
    std::optional<double> flightTime;  // seconds from take-off to landing
    // (the three: none when the times run backwards)
    int takeOffRow = 0, landingRow = 0;     // first and last flying point; 0: none flew
    std::optional<double> trackLength;      // metres between consecutive valid positions
    std::optional<Position> home;           // the first valid position
    std::optional<ValueAt> maxDistance;     // metres from home
    std::optional<ValueAt> maxHeight;       // barometric metres above the first point
    std::optional<ValueAt> maxGpsHeight;    // "ele", metres
    std::optional<ValueAt> maxSpeed;        // m/s from positions and times
    std::optional<ValueAt> maxLoggedSpeed;  // m/s of the "GroundSpeed" column
    std::optional<ValueAt> minVoltage;      // V
    std::optional<ValueAt> maxCurrent;      // A
    std::optional<double> capacityUsed;     // mAh the counter rose, over its resets
    int faultEntries = 0;                   // entries of the error line list
    std::vector<FaultCount> faults;         // by text, in order of first occurrence
    std::optional<Position> lastPosition;   // the last valid position
    std::optional<double> lastHeight;       // its barometric height above the first point
    std::optional<double> lastGpsHeight;    // its "ele"
    std::string lastTime;                   // "time" text of the log's last point
    bool cutShort = false;                  // the log ends early (a crash, a dead battery)
    // The last point flies: the log ends in the air, and landingRow is no landing but where the
    // log ends.
    bool endsInAir = false;
    // The log's last point: its barometric height above the first point and its voltage.
    std::optional<double> endHeight, endVoltage;
    int positionsLeftOut = 0;  // points without a valid position (no fix, 0/0, not a number)

    bool operator==(const FlightSummary&) const = default;
};

// Where a row says the copter was: a latitude and longitude in range, not 0/0, and not a row
// whose "sat" is 0 or whose "fix" is "none". Rows without such a position are left out of the
// track length, the distances and the map's marks.
// A column as the summary and the check find it: the first of that name from column 1; the
// battery's names in any case, as loggers write them.
inline int ExactColumn(const LogTable& table, const char* name) {
    return table.findColumn(name, 1);
}
inline int AnyCaseColumn(const LogTable& table, const char* name) {
    return table.findColumn(name, 1, -1, LogTable::Match::First, LogTable::Case::Insensitive);
}

class PositionRule {
  public:
    PositionRule() = default;
    explicit PositionRule(const LogTable& table);
    std::optional<Position> at(const LogTable& table, int r, int number) const;
    // The same for a row whose "Lat" and "Lon" were read already, as these numbers.
    bool holds(const LogTable& table, int r, double lat, double lon) const;

  private:
    int lat_ = -1, lon_ = -1, sat_ = -1, fix_ = -1;
};

// The figures of a log a row at a time (rows may come without a kept table), then finish().
class FlightSummaryPass {
  public:
    // Row 0 of `table` names the columns.
    void start(const LogTable& table);
    // Row `r` of `table`, which is row `number` of the log.
    void row(const LogTable& table, int r, int number);
    // start() and every row of a whole table.
    void table(const LogTable& table);
    FlightSummary finish(const FaultTally& faults, bool cutShort) const;
    // What the last row() read: whether the point flies (the take-off and landing rule), its
    // time in seconds, its barometric height above the first point, its voltage and current,
    // and its speed in m/s from the valid position before (when both have a valid position
    // and times at least kMinSpeedSeconds apart).
    struct RowFacts {
        bool flying = false;
        std::optional<double> time, height, voltage, current, speed;
    };
    const RowFacts& lastRow() const { return last_; }

  private:
    struct Columns {
        int time = -1, altimeter = -1, ele = -1, groundSpeed = -1, voltage = -1, current = -1,
            capacity = -1, flags = -1;
    };
    void position(double lat, double lon, std::optional<double> time, std::optional<double> height,
                  std::optional<double> gpsHeight, int number);

    Columns c_;
    RowFacts last_;
    PositionRule positions_;
    FlightSummary s_;
    LogClock clock_;
    std::optional<double> firstTime_, lastTime_, takeOffTime_, landingTime_;
    std::optional<double> startTime_, endTime_;  // of the first and the last point
    int timedPoints_ = 0;
    std::optional<double> groundHeight_;  // the first point's barometric height
    std::optional<double> lastCapacity_;
    std::optional<double> lastPositionTime_;
};

// The pass over rows 1.. of a whole table.
FlightSummary SummarizeFlight(const LogTable& table, const FaultTally& faults, bool cutShort);

}  // namespace ts
