#include "timeaxisticker.h"

#include <QFontMetricsF>

#include "timeticks.h"

namespace ts {

// The axis is laid out after its ticks are made, so its rect may still have the last
// layout's size: the plot's viewport (set before every drawing) less the axis rect's margins
// gives the length this drawing will have.
double AxisPixels(const QCPAxis* axis) {
    const QCPAxisRect* rect = axis->axisRect();
    const QMargins m = rect->margins();
    const QRect viewport = axis->parentPlot()->viewport();
    const bool across = axis->orientation() == Qt::Horizontal;
    const double length =
        across ? viewport.width() - m.left() - m.right() : viewport.height() - m.top() - m.bottom();
    return length > 0 ? length : (across ? rect->width() : rect->height());
}

TickRoom LabelRoom(const QCPAxis* axis, const QFontMetricsF& metrics, double spacing,
                   int maxTicks) {
    const bool across = axis->orientation() == Qt::Horizontal;
    TickRoom room;
    room.axisPixels = AxisPixels(axis);
    room.maxTicks = maxTicks;
    room.labelWidth = [&metrics, across, spacing](const std::string& label) {
        return (across ? metrics.horizontalAdvance(QString::fromStdString(label))
                       : metrics.height()) +
               spacing;
    };
    return room;
}

void TimeAxisTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                              QVector<double>& ticks, QVector<double>* subTicks,
                              QVector<QString>* tickLabels) {
    ticks.clear();
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    const QFontMetricsF metrics(axis_->tickLabelFont());
    // Two digits' room between neighbouring labels.
    const double spacing = 2 * metrics.horizontalAdvance(QLatin1Char('0'));
    const TickRoom room = LabelRoom(axis_, metrics, spacing, std::max(2, tickCount() + 1));
    for (const TimeTick& t : TimeTicks(*times_, mode_, range.lower, range.upper, room)) {
        ticks.push_back(t.row);
        if (tickLabels) tickLabels->push_back(QString::fromStdString(t.label));
    }
}

}  // namespace ts
