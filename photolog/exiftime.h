#pragma once
// The camera's own time of a photo: EXIF DateTimeOriginal with SubSecTimeOriginal. It
// survives copying, where file times often do not. The photo is only ever read.
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace ts {

struct ExifTime {
    std::optional<double> value;  // a day count in the camera's local time
    std::string reason;           // why there is no value
    bool missing = false;         // the photo was read, but holds no time or one unreadable
};

ExifTime ReadExifTime(const QString& path);

// Exiv2 reports through its own log by default; the run reports instead.
void MuteExiv2Log();

// "yyyy:mm:dd hh:mm:ss" (blanks and NULs around allowed) plus the fraction digits of a
// SubSecTime text ("7" is 0.7 s; digits past milliseconds are dropped; anything else is
// ignored). None for a blank or zeroed time, as cameras write when their clock is not set,
// and for a date or time that does not exist.
std::optional<double> ReadExifDateTime(std::string_view dateTime, std::string_view subSeconds);

}  // namespace ts
