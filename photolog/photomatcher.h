#pragma once
// Finds a photo's track point by its time of day and fills the photo's record from it.
// The log's "time" cells are read once, not once per photo.
#include <optional>
#include <string>
#include <vector>

#include "logtable.h"
#include "photologdata.h"
#include "photoplacer.h"

namespace ts {

class PhotoMatcher final : public PhotoPlacer {
  public:
    // `logName` names the log in error texts. The table must outlive the matcher. With a sea
    // level offset (FindSeaLevelReference) the records get their height above sea level.
    PhotoMatcher(const LogTable& table, std::string logName,
                 std::optional<double> seaOffset = std::nullopt);

    // Fills the record from the first row whose GPS time of day equals that of `photoTime`
    // (dates are ignored); `matched` tells whether that gave a position. Returns an error
    // text naming the row when the search reaches a "time" cell that cannot be read, as a
    // row-by-row search would.
    std::string GetPhotoLogData(PhotoLogData& record, double photoTime) const;

    // The matching row, 0 when there is none; with an unreadable row on the way, -that row.
    int findRow(double photoTime) const;
    // Why a photo of that time got no row: its second lies before the log's first point or
    // after its last (by time of day, in a log that does not pass midnight), or neither.
    SkipKind skipKind(double photoTime) const;
    // GetPhotoLogData, with the skip kind of an unmatched photo; no skip reason.
    PhotoPlacement place(PhotoLogData& record, double photoTime) const override;

  private:
    const LogTable& table_;
    std::string logName_;
    int timeColumn_ = -1;
    std::vector<int> firstRowOfSecond_;       // per second of the day; 0: no row
    int unreadableRow_ = 0;                   // the first row whose "time" cannot be read
    int firstSecond_ = -1, lastSecond_ = -1;  // of the first and last row read
    std::optional<double> seaOffset_;
};

// Fills a record from one row in independent groups: position and angles, yaw, barometric
// height, GPS height, height above sea level (with an offset); then the time. A missing
// column or a number that cannot be read ends its group only. Sets `matched` when the row has
// a position: a "Lat" other than exactly "0".
void FillPhotoLogData(const LogTable& table, int row, PhotoLogData& record,
                      std::optional<double> seaOffset = std::nullopt);

// The height above sea level, "##0.00", of a barometric height in metres; empty without
// either.
std::string SeaHeightText(std::optional<double> baroMetres, std::optional<double> seaOffset);

// The error text for a "time" cell that is not a GPS date and time.
std::string UnreadableTimeText(const std::string& logName, int row, std::string_view cell);

}  // namespace ts
