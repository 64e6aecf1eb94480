#pragma once
// Trends across the flights of one airframe: is a copter getting worse before it fails? A
// figure of each flight (TrendDefinitions()) is compared with the airframe's own baseline, the
// median of its first kTrendBaselineFlights flights that have it, once it has kTrendMinFlights;
// the mean of its latest kTrendLatestFlights is flagged when it lies beyond the trend's limit
// from the baseline, the way the trend says is worse.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "logbookflight.h"

namespace ts {

inline constexpr size_t kTrendBaselineFlights = 5;
inline constexpr size_t kTrendLatestFlights = 3;
inline constexpr size_t kTrendMinFlights = 8;

// One figure of one airframe, flight by flight in time order: what a chart of it shows.
struct TrendSeries {
    std::string airframe;
    size_t trend = 0;  // in TrendDefinitions()
    int motor = 0;     // the motor of motors.balance; 0 for the others
    std::vector<double> values;
    std::vector<std::string> logs;  // the flights' paths, beside their values
    // "M3" for a motor, "pack" for the battery's figures, "ESCs".
    std::string subject() const;
};

struct TrendJudgement {
    double baseline = 0;
    double latest = 0;
    bool flagged = false;
};

// None while the series is too short (or a relative trend's baseline is not above 0).
std::optional<TrendJudgement> JudgeTrend(const std::vector<double>& values,
                                         const TrendDefinition& trend, double limit);

// The series of every airframe (flights without one are left out), from flights in time
// order: by airframe, then in TrendDefinitions()'s order, motors by number.
std::vector<TrendSeries> TrendSeriesOf(const std::vector<LogbookFlight>& flights);

struct TrendFinding {
    size_t trend = 0;  // in TrendDefinitions()
    std::string airframe, id, subject;
    double baseline = 0, latest = 0;
    std::string finding;  // in a pilot's words, what to check
};

// The flagged trends, in TrendSeriesOf()'s order, by the settings' limits.
std::vector<TrendFinding> FlaggedTrends(const std::vector<LogbookFlight>& flights,
                                        const CheckSettings& settings);

// The decimals a trend's values are written with.
int TrendDecimals(size_t trend);

}  // namespace ts
