#include "coordinateaxisticker.h"

#include <QFontMetricsF>

#include "coordinateticks.h"
#include "timeaxisticker.h"

namespace ts {

void CoordinateAxisTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                                    QVector<double>& ticks, QVector<double>* subTicks,
                                    QVector<QString>* tickLabels) {
    ticks.clear();
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    const QFontMetricsF metrics(axis_->tickLabelFont());
    const bool across = axis_->orientation() == Qt::Horizontal;
    // Two digits' room between labels side by side, half a line between labels one above
    // the other.
    const double spacing =
        across ? 2 * metrics.horizontalAdvance(QLatin1Char('0')) : metrics.height() / 2;
    TickRoom room;
    room.axisPixels = AxisPixels(axis_);
    room.maxTicks = std::max(2, tickCount());
    room.labelWidth = [&](const std::string& label) {
        return (across ? metrics.horizontalAdvance(QString::fromStdString(label))
                       : metrics.height()) +
               spacing;
    };
    for (const CoordinateTick& t : CoordinateTicks(range.lower, range.upper, room)) {
        ticks.push_back(t.value);
        if (tickLabels) tickLabels->push_back(QString::fromStdString(t.label));
    }
}

}  // namespace ts
