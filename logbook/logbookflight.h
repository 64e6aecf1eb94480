#pragma once
// One flight of the logbook: the log file it comes from, what the log's metadata says, and the
// flight summary's and the flight check's figures. Plain data, for the tool and the window.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fingerprint.h"
#include "flightcheck.h"
#include "flightsummary.h"

namespace ts {

struct LoadedLog;

struct LoggedCheck {
    std::string id;
    CheckVerdict verdict = CheckVerdict::None;
    std::optional<double> value;
    bool operator==(const LoggedCheck&) const = default;
};

struct LogbookFlight {
    std::string path;
    FileStamp stamp;
    uint64_t fingerprint = 0;
    // The metadata's, empty where the log has none.
    std::string pilot, copterType, serialNumber, flightNumber, firmware;
    // The summary's.
    std::string start;  // the first point's "time" text
    int points = 0;
    std::optional<double> flightTime;    // s
    std::optional<double> trackLength;   // m
    std::optional<double> maxHeight;     // m
    std::optional<double> minVoltage;    // V
    std::optional<double> capacityUsed;  // mAh
    int faults = 0;
    // The check's.
    CheckVerdict verdict = CheckVerdict::None;  // the worst
    std::vector<LoggedCheck> checks;
    std::vector<MotorDraw> motors;

    // The serial number, else the copter type, else empty.
    const std::string& airframe() const;
    // The value of the check of that id, none when it had none.
    std::optional<double> checkValue(const std::string& id) const;
    bool operator==(const LogbookFlight&) const = default;
};

// A read log's flight; the file's facts are the caller's.
LogbookFlight FlightOf(const LoadedLog& log);

// Flights in time order: by start text (ISO times sort as texts; a flight without one last),
// then path.
void SortByTime(std::vector<LogbookFlight>& flights);

}  // namespace ts
