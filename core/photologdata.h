#pragma once
// One photo's values from its track point, as the photo log writers take them. Every
// number already uses "." as decimal separator.
#include <string>

namespace ts {

struct PhotoLogData {
    std::string Latitude;
    std::string Longitude;
    std::string HeightGPS;
    std::string HeightBaro;
    std::string RollAngle;  // kept, written by no format
    std::string NickAngle;  // kept, written by no format
    std::string Yaw;
    std::string Time;      // the row's "time" text as logged
    std::string FileName;  // photo name without folder; set for the KML format only
};

}  // namespace ts
