#pragma once
// What the map marks besides the track: the logged faults where they happened, where the
// flight started and where it was last seen, and the photos of a photo log run.
#include <optional>
#include <string>
#include <vector>

#include "errorlinelist.h"
#include "flightsummary.h"
#include "logtable.h"

namespace ts {

class ErrorCodeTexts;

struct FaultMark {
    int row = 0;
    int column = 0;
    double lat = 0, lon = 0;
    bool error = false;  // an error (red); otherwise a warning (yellow)
    std::string text;    // the decoded cell, as the table shows it
};

struct EndMark {
    Position position;
    bool cutShort = false;            // then "Last known position", with the time and heights below
    std::string time;                 // the "time" text of its point
    std::optional<double> height;     // barometric, above the first point
    std::optional<double> gpsHeight;  // "ele"
};

struct MapMarks {
    std::vector<FaultMark> faults;  // error line list entries with a valid position, walk order
    std::optional<Position> home;
    std::optional<EndMark> end;
};

MapMarks ReadMapMarks(const LogTable& table, const ErrorLineList& lines,
                      const ErrorCodeTexts* codes, const FlightSummary* summary);

// One photo placed by a photo log run.
struct PhotoMark {
    double lat = 0, lon = 0;
    std::string name;  // file name without folder
};

}  // namespace ts
