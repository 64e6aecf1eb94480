#include "timeaxisticker.h"

#include <cmath>

namespace ts {

void TimeAxisTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                              QVector<double>& ticks, QVector<double>* subTicks,
                              QVector<QString>* tickLabels) {
    ticks.clear();
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    const RowTimes& t = *times_;
    // Only where the log has times: beyond its ends a tick would have no row.
    const double from = std::max(t.secondsAt(std::max(range.lower, 1.0)), t.first());
    const double to = t.secondsAt(std::min(range.upper, static_cast<double>(t.lastRow())));
    if (!(to > from)) return;
    const double base = mode_ == XAxisMode::FlightTime ? t.first() : 0.0;
    // The step suits the whole axis, also where it reaches past the log's ends.
    const double span = t.secondsAt(range.upper) - t.secondsAt(range.lower);
    const double step =
        RowTimes::RoundStep(std::max(span, to - from), std::max(2, tickCount() + 1));
    for (double s = std::ceil((from - base) / step - 1e-9) * step + base; s <= to + 1e-9;
         s += step) {
        const double row = t.rowAt(s);
        if (row < range.lower || row > range.upper) continue;
        ticks.push_back(row);
        if (tickLabels)
            tickLabels->push_back(QString::fromStdString(mode_ == XAxisMode::FlightTime
                                                             ? RowTimes::FlightText(s - base)
                                                             : RowTimes::ClockText(s)));
    }
}

}  // namespace ts
