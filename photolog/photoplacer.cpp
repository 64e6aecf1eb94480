/*
 * Picks the placer for a run behind the common PhotoPlacer interface, so the caller places photos
 * without knowing which one it holds; the largest gap matters to the interpolator alone.
 */
#include "photoplacer.h"

#include "photointerpolator.h"
#include "photomatcher.h"

namespace ts {

std::unique_ptr<PhotoPlacer> MakePhotoPlacer(const LogTable& table, std::string logName,
                                             bool interpolate, double maxGapSeconds,
                                             std::optional<double> seaOffset) {
    if (interpolate)
        return std::make_unique<PhotoInterpolator>(table, std::move(logName), maxGapSeconds,
                                                   seaOffset);
    return std::make_unique<PhotoMatcher>(table, std::move(logName), seaOffset);
}

}  // namespace ts
