#include "coordinateticks.h"

#include <algorithm>
#include <cmath>

#include "numbertext.h"

namespace ts {
namespace {

// The log's coordinates have 7 decimals: a finer step would only repeat labels.
constexpr int kMostDecimals = 7;
constexpr double kFinestStep = 1e-7;

std::string Label(double value, int decimals) {
    std::string text = FixedText(value, decimals, {Rounding::HalfAway, ZeroSign::Dropped});
    DecimalComma(text);
    return text;
}

// The round steps from `from` on, smallest first: 1, 2, 5, 10, 20, 50, ... times 10^k.
double NextStep(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = step / power;
    if (mantissa < 1.5) return 2 * power;
    if (mantissa < 3.5) return 5 * power;
    return 10 * power;
}

}  // namespace

int StepDecimals(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 0;
    // A round step is m * 10^-d with m in 1, 2, 5: d decimals, none for steps of 1 and up.
    const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return std::clamp(d, 0, kMostDecimals);
}

std::vector<CoordinateTick> CoordinateTicks(double lower, double upper, const TickRoom& room) {
    if (lower > upper) std::swap(lower, upper);
    const double span = upper - lower;
    if (!std::isfinite(span) || !(room.axisPixels > 0)) return {};
    const int most = std::max(1, room.maxTicks);
    // From the step that gives at most `most` ticks, or the finest one the log resolves.
    double step = kFinestStep;
    while (step < 1e15 && span / step > most) step = NextStep(step);
    std::vector<CoordinateTick> finer;
    for (; step < 1e15; step = NextStep(step)) {
        const int decimals = StepDecimals(step);
        std::vector<CoordinateTick> ticks;
        double widest = 0;
        // A millionth of a step's slack at either end: lower / step is inexact by far more
        // than 1e-9 at 48 degrees over steps of 1e-7.
        for (double k = std::ceil(lower / step - 1e-6); k <= upper / step + 1e-6; ++k) {
            // A multiple of the step, written without the step's rounding error.
            CoordinateTick t{k * step, Label(k * step, decimals)};
            widest = std::max(widest, room.labelWidth ? room.labelWidth(t.label) : 0.0);
            ticks.push_back(std::move(t));
        }
        const double pixelsPerStep = span > 0 ? step / span * room.axisPixels : room.axisPixels;
        if (ticks.size() >= 2 && pixelsPerStep < widest) {
            finer = std::move(ticks);
            continue;
        }
        // An axis too short for two labels keeps one: the middle one of the finer step.
        if (ticks.empty() && !finer.empty()) return {finer[finer.size() / 2]};
        return ticks;
    }
    return {};
}

}  // namespace ts
