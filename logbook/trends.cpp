/*
 * Finds figures that drift across the flights of one airframe and puts the flagged ones into
 * words. FlaggedTrends has TrendSeriesOf gather the series, JudgeTrend compare the latest mean
 * with the baseline median, and Finding write the text for a flagged one. The trend number passed
 * between them is an index into TrendDefinitions(). The flights must come in time order, as first
 * and latest are told by position alone.
 */
#include "trends.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "numbertext.h"

namespace ts {
namespace {

// The order must match TrendDefinitions(), as these values are its indices.
enum Trend : size_t { kBalance, kResistance, kEscTemperature, kCellVoltage, kCapacityRate };

// Shorter flights make a rate of their take-off and landing alone.
constexpr double kCapacityRateSeconds = 60;

// The figure of one flight; for the motor balance, of one motor.
std::optional<double> FigureOf(const LogbookFlight& f, size_t trend, int motor) {
    switch (trend) {
        case kBalance:
            for (const MotorDraw& m : f.motors)
                if (m.motor == motor) return m.balance;
            return std::nullopt;
        case kCapacityRate:
            // The minimum time also keeps the division off zero. 3000 mAh in 600 s is 3000 / 10 =
            // 300 mAh a minute.
            if (!f.capacityUsed || !f.flightTime || *f.flightTime < kCapacityRateSeconds)
                return std::nullopt;
            return *f.capacityUsed / (*f.flightTime / 60);
        default:
            // The remaining trends share their id with a check of the flight; a flight without
            // that check gives none.
            return f.checkValue(TrendDefinitions()[trend].id);
    }
}

std::string Finding(const TrendSeries& s, const TrendJudgement& j) {
    const int d = TrendDecimals(s.trend);
    const std::string latest = CommaFixedText(j.latest, d);
    const std::string baseline = CommaFixedText(j.baseline, d);
    const std::string over = " over the last " + IntToText(kTrendLatestFlights) + " flights";
    switch (s.trend) {
        case kBalance: {
            // The word carries the sign: -12 reads "12 % less", while the baseline keeps its own
            // sign.
            const std::string share = CommaFixedText(std::abs(j.latest), d);
            return s.subject() + " draws " + share + " % " + (j.latest >= 0 ? "more" : "less") +
                   " than the others" + over + " (baseline " + baseline +
                   " %): check prop and motor " + IntToText(s.motor);
        }
        case kResistance:
            return "Pack resistance about " + latest + " mOhm" + over + " (baseline " + baseline +
                   " mOhm): check the packs";
        case kEscTemperature:
            return "Hottest ESC at " + latest + " °C" + over + " (baseline " + baseline +
                   " °C): check the ESCs' cooling and the motors";
        case kCellVoltage:
            return "Lowest cell voltage " + latest + " V" + over + " (baseline " + baseline +
                   " V): check the packs";
        default:
            return latest + " mAh a minute" + over + " (baseline " + baseline +
                   " mAh): check the packs, the props and the payload";
    }
}

// Takes a copy, as it sorts. `v` must not be empty: the even case would reach before its start.
// For 4, 1, 3, 2 it gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int TrendDecimals(size_t trend) { return trend == kCellVoltage ? 2 : 0; }

std::string TrendSeries::subject() const {
    if (trend == kBalance) {
        std::string name = "M";  // appended: GCC 12 warns falsely of "M" + text
        return name += IntToText(motor);
    }
    return trend == kEscTemperature ? "ESCs" : "pack";
}

std::optional<TrendJudgement> JudgeTrend(const std::vector<double>& values,
                                         const TrendDefinition& trend, double limit) {
    // Eight is five and three, so the baseline and the latest flights never overlap.
    if (values.size() < kTrendMinFlights) return std::nullopt;
    TrendJudgement j;
    j.baseline = Median({values.begin(), values.begin() + kTrendBaselineFlights});
    double sum = 0;
    for (size_t i = values.size() - kTrendLatestFlights; i < values.size(); ++i) sum += values[i];
    j.latest = sum / kTrendLatestFlights;
    // With 10, 11, 12, 11, 10, 14, 15, 16 the baseline is 11, the latest 15 and the change 4; for
    // a relative trend that becomes 4 / 11 * 100, about 36 %.
    double change = j.latest - j.baseline;
    if (trend.relative) {
        if (!(j.baseline > 0)) return std::nullopt;
        change = change / j.baseline * 100;
    }
    using W = TrendDefinition::Worse;
    // A change equal to the limit is not flagged. For Lower the sign is turned, so that a drop
    // counts as positive.
    j.flagged = trend.worse == W::Higher  ? change > limit
                : trend.worse == W::Lower ? -change > limit
                                          : std::abs(change) > limit;
    return j;
}

std::vector<TrendSeries> TrendSeriesOf(const std::vector<LogbookFlight>& flights) {
    // Pointers into `flights`; pushing in input order keeps each airframe's flights in time order.
    std::map<std::string, std::vector<const LogbookFlight*>> byAirframe;
    for (const LogbookFlight& f : flights)
        if (!f.airframe().empty()) byAirframe[f.airframe()].push_back(&f);
    std::vector<TrendSeries> out;
    for (const auto& [airframe, own] : byAirframe)
        for (size_t trend = 0; trend < TrendDefinitions().size(); ++trend) {
            // One pass with motor 0 for the trends that are not by motor.
            std::vector<int> motors = {0};
            if (trend == kBalance) {
                motors.clear();
                for (const LogbookFlight* f : own)
                    for (const MotorDraw& m : f->motors) motors.push_back(m.motor);
                std::sort(motors.begin(), motors.end());
                motors.erase(std::unique(motors.begin(), motors.end()), motors.end());
            }
            for (const int motor : motors) {
                TrendSeries s{airframe, trend, motor, {}, {}};
                // A flight without the figure is skipped, not counted as 0, so values and logs
                // stay in step and the latest three are the last that have it.
                for (const LogbookFlight* f : own)
                    if (const auto v = FigureOf(*f, trend, motor); v && std::isfinite(*v)) {
                        s.values.push_back(*v);
                        s.logs.push_back(f->path);
                    }
                if (!s.values.empty()) out.push_back(std::move(s));
            }
        }
    return out;
}

std::vector<TrendFinding> FlaggedTrends(const std::vector<LogbookFlight>& flights,
                                        const CheckSettings& settings) {
    std::vector<TrendFinding> out;
    for (const TrendSeries& s : TrendSeriesOf(flights)) {
        const TrendDefinition& d = TrendDefinitions()[s.trend];
        const auto j = JudgeTrend(s.values, d, settings.trendLimit(s.trend));
        if (j && j->flagged)
            out.push_back(
                {s.trend, s.airframe, d.id, s.subject(), j->baseline, j->latest, Finding(s, *j)});
    }
    return out;
}

}  // namespace ts
