#pragma once
// What the map marks besides the track: the logged faults where they happened, the worst
// points of the flight check's warnings and failures, where the flight started and where it
// was last seen, and the photos of a photo log run.
#include <optional>
#include <string>
#include <vector>

#include "errorlinelist.h"
#include "flightcheck.h"
#include "flightsummary.h"
#include "logtable.h"
#include "valuedecoder.h"

namespace ts {

class ErrorCodeTexts;

// The colours the map page (trackmap.html) draws its marks in, for the colour key of the help.
constexpr Rgb kMapErrorFaultColour = 0xE00000;
constexpr Rgb kMapWarningFaultColour = 0xFFD600;
constexpr Rgb kMapHomeColour = 0x1565C0;
constexpr Rgb kMapEndColour = 0x37474F;
constexpr Rgb kMapLostColour = 0xD50000;  // a log that ends early: its last known position
constexpr Rgb kMapPhotoColour = 0x263238;

struct FaultMark {
    int row = 0;
    int column = 0;
    double lat = 0, lon = 0;
    bool error = false;  // an error (red); otherwise a warning (yellow)
    std::string text;    // the decoded cell, as the table shows it
};

// The worst point of a check that warns or fails. A point without a valid position is marked
// at the last one before it (before the first: the first), where the copter was last seen.
struct CheckMark {
    int row = 0;
    double lat = 0, lon = 0;
    bool fail = false;  // otherwise a warning
    std::string text;   // the check's title and finding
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
    std::vector<CheckMark> checks;  // in the check's order
    std::optional<Position> home;
    std::optional<EndMark> end;
};

MapMarks ReadMapMarks(const LogTable& table, const ErrorLineList& lines,
                      const ErrorCodeTexts* codes, const FlightSummary* summary,
                      const FlightCheck* check = nullptr);

// One photo placed by a photo log run.
struct PhotoMark {
    double lat = 0, lon = 0;
    std::string name;  // file name without folder
};

}  // namespace ts
