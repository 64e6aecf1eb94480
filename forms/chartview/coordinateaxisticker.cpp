/*
 * Fills an axis's tick positions and labels from CoordinateTicks, after measuring with the axis's
 * own label font how much room the labels have.
 */
#include "coordinateaxisticker.h"

#include <QFontMetricsF>

#include "coordinateticks.h"
#include "timeaxisticker.h"

namespace ts {

void CoordinateAxisTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                                    QVector<double>& ticks, QVector<double>* subTicks,
                                    QVector<QString>* tickLabels) {
    ticks.clear();
    // Emptied and left so: this axis gets no subticks.
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    const QFontMetricsF metrics(axis_->tickLabelFont());
    const bool across = axis_->orientation() == Qt::Horizontal;
    // Two digits' room between labels side by side, half a line between labels one above
    // the other.
    const double spacing =
        across ? 2 * metrics.horizontalAdvance(QLatin1Char('0')) : metrics.height() / 2;
    // At least two ticks are asked for, even if tickCount() is lower.
    const TickRoom room = LabelRoom(axis_, metrics, spacing, std::max(2, tickCount()));
    for (const CoordinateTick& t : CoordinateTicks(range.lower, range.upper, room)) {
        ticks.push_back(t.value);
        // Pushed together with its tick, so labels and positions share an index.
        if (tickLabels) tickLabels->push_back(QString::fromStdString(t.label));
    }
}

}  // namespace ts
