#pragma once
// What the logbook adds up: flights, flight time and distance per airframe and per pilot.
#include <string>
#include <vector>

#include "logbookflight.h"

namespace ts {

struct LogbookTotal {
    std::string name;  // the airframe or the pilot; empty for flights without one
    int flights = 0;
    double flightSeconds = 0;  // of the flights that have a flight time
    double metres = 0;         // track length, of the flights that have one
    bool operator==(const LogbookTotal&) const = default;
};

enum class TotalBy { Airframe, Pilot };

// One total per name, sorted by name (the empty name last).
std::vector<LogbookTotal> TotalsBy(const std::vector<LogbookFlight>& flights, TotalBy by);

}  // namespace ts
