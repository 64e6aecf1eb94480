#pragma once
// Places a photo between two consecutive track points and fills its record with values
// interpolated linearly in time. The log's "time" cells, with their fractions of a second,
// are read once, not once per photo.
#include <optional>
#include <string>
#include <vector>

#include "logtable.h"
#include "photologdata.h"
#include "photoplacer.h"

namespace ts {

class PhotoInterpolator final : public PhotoPlacer {
  public:
    static constexpr double kDefaultMaxGapSeconds = 10;

    // `logName` names the log in error texts. The table must outlive the interpolator. With a
    // sea level offset (FindSeaLevelReference) the records get their height above sea level.
    PhotoInterpolator(const LogTable& table, std::string logName,
                      double maxGapSeconds = kDefaultMaxGapSeconds,
                      std::optional<double> seaOffset = std::nullopt);

    // Fills the record and sets `matched`:
    // - on a point's time (to the millisecond), from the first such row, as exact matching does;
    // - between two consecutive points at most the gap apart, with the values of both mixed
    //   by time.
    // Otherwise the record is not matched and the placement says why. Like a row-by-row
    // search, a photo not placed before an unreadable "time" cell gets the error naming it.
    PhotoPlacement GetPhotoLogData(PhotoLogData& record, double photoTime) const;
    PhotoPlacement place(PhotoLogData& record, double photoTime) const override {
        return GetPhotoLogData(record, photoTime);
    }

  private:
    struct Point {
        long long ms;  // GPS date and time in milliseconds since day 0
        int row;
    };

    const LogTable& table_;
    std::string logName_;
    long long maxGapMs_;
    int timeColumn_ = -1;
    std::vector<Point> points_;      // rows in order, up to the first unreadable "time"
    std::vector<size_t> runStarts_;  // where each stretch of non-decreasing times starts
    int unreadableRow_ = 0;
    std::optional<double> seaOffset_;
};

// Fills a record from rows `from` and `to` mixed by `fraction` (0: `from`, 1: `to`) at the
// photo's GPS time: latitude and longitude with 7 decimals (longitude the shorter way round,
// across the 180th meridian too), the heights "##0.00", yaw "##0.0" the shorter way round, the
// time as "yyyy-mm-ddThh:mm:ss[,mmm]" with the zone mark of `from`. A height or yaw that
// either row lacks stays empty. Returns why the photo gets no position when either row has
// none (no or unreadable "Lat"/"Lon", or "Lat" exactly "0"), else sets `matched`.
std::string FillBetweenRows(const LogTable& table, int from, int to, double fraction,
                            double photoTime, PhotoLogData& record,
                            std::optional<double> seaOffset = std::nullopt);

// The angle `fraction` of the way from `a` to `b` (degrees), taking the shorter way round;
// in [0, 360) when both are, else in [-180, 180).
double InterpolateAngle(double a, double b, double fraction);

// The longitude `fraction` of the way from `a` to `b`, the shorter way round, in (-180, 180].
double InterpolateLongitude(double a, double b, double fraction);

}  // namespace ts
