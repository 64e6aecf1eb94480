#pragma once
// Placing a photo by its time against the log, one way for the run whatever the placer:
// to the second (PhotoMatcher) or between two track points (PhotoInterpolator).
#include <memory>
#include <optional>
#include <string>

#include "logtable.h"
#include "photologdata.h"

namespace ts {

// Why a photo got no position, as the run's summary counts it.
enum class SkipKind { Other, BeforeFirst, AfterLast, InGap };

struct PhotoPlacement {
    std::string error;       // an unreadable "time" cell that ends the run
    std::string skipReason;  // why the photo got no position (the record is not matched)
    SkipKind skipKind = SkipKind::Other;
};

class PhotoPlacer {
  public:
    virtual ~PhotoPlacer() = default;
    // Fills the record from the log at the photo's GPS time and sets `matched`; otherwise the
    // placement says why not (a reason may be empty), or gives the error that ends the run.
    virtual PhotoPlacement place(PhotoLogData& record, double photoTime) const = 0;

  protected:
    PhotoPlacer() = default;
    PhotoPlacer(const PhotoPlacer&) = default;
    PhotoPlacer& operator=(const PhotoPlacer&) = delete;
};

// The interpolator when `interpolate`, else the matcher. `logName` names the log in error
// texts; the table must outlive the placer.
std::unique_ptr<PhotoPlacer> MakePhotoPlacer(const LogTable& table, std::string logName,
                                             bool interpolate, double maxGapSeconds,
                                             std::optional<double> seaOffset);

}  // namespace ts
