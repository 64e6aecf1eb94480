#pragma once
// Copies of the photos with the flight log's position in their GPS tags, for tools that read
// positions from the photos themselves rather than from a side file. Exiv2 writes the tags;
// everything else in the copy is the photo's own. The photos are only ever read.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "photologdata.h"

namespace ts {

// What a copy's GPS tags say.
struct GeotagPoint {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;   // metres above sea level
    std::optional<double> direction;  // the compass heading, degrees from magnetic north
    std::optional<double> utcTime;    // the point's GPS date and time, a day count
};

// From a placed photo's record (the height above sea level for the altitude, the compass
// heading for the direction); none when its position is no number in range.
std::optional<GeotagPoint> GeotagPointOf(const PhotoLogData& record);

// The GPSProcessingMethod text by which a later run knows a copy as one it wrote.
inline constexpr const char* kGeotagMarker = "TrackScope2 flight log";

// What became of one copy.
struct GeotagCopyResult {
    std::string error;               // empty: written
    std::vector<std::string> notes;  // what a written copy leaves out, and why
    bool outOfSpace = false;         // failed for want of space: may fit when written alone
};

class GeotagCopier {
  public:
    // `folder` is absolute or, like the photo log's name, relative to the photos' folder
    // (`photoFolder`, with its trailing "/").
    GeotagCopier(const QString& folder, const QString& photoFolder);

    // Creates the folder when missing. Empty when it can take copies, else why not, naming it:
    // a folder that is the photos' own is refused.
    std::string prepare() const;

    // Writes the copy of `photoPath` under `name` in the folder, whole or not at all, with the
    // photo's permission bits and modification time, then reads it back with Exiv2: a copy
    // whose GPS tags do not read back as written is removed and failed. An existing file of
    // that name is replaced only when it is a copy this wrote before.
    GeotagCopyResult copy(const QString& photoPath, const std::string& name,
                          const GeotagPoint& point) const;

    // The folder as the messages name it.
    const QString& folder() const { return folder_; }

  private:
    QString photoFolder_;
    QString folder_;
};

// Whether the file (never followed through a link) is a copy that GeotagCopier wrote.
bool IsGeotaggedCopy(const std::string& path);

}  // namespace ts
