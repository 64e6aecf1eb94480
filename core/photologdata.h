#pragma once
// One photo's values from its track point, as the photo log writers take them. Every
// number already uses "." as decimal separator.
#include <optional>
#include <string>

namespace ts {

// Which height the photo log's Height_Baro column carries.
enum class PhotoHeight { Baro, Sea };

struct PhotoLogData {
    std::string latitude;
    std::string longitude;
    std::string heightGps;
    std::string heightBaro;
    std::string rollAngle;  // kept, written by no format
    std::string nickAngle;  // kept, written by no format
    std::string yaw;
    std::string time;      // the row's "time" text as logged
    std::string fileName;  // photo name without folder; set for the KML format only
    // The GPS height at take-off plus the barometric climb since then: smoother than the GPS
    // height alone. Empty when the log gives no such height.
    std::string heightSea{};
    // A track point gave the photo its position; without one the photo is skipped and the
    // texts above mean nothing.
    bool matched = false;
    // The compass heading in degrees, as the KML track takes it (the last "Compass" field, which
    // logs with two fields have too; `yaw` is the fourth): the geotagged copies' direction.
    std::optional<double> heading{};
};

}  // namespace ts
