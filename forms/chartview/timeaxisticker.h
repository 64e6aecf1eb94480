#pragma once
// Ticks on round times for a chart whose x is the row: the flight time since the first point
// or the log's time of day, placed at the rows where those times fall (charts/timeticks),
// with no label over another at the axis's length.
#include <qcustomplot.h>

#include <QFontMetricsF>
#include <memory>

#include "rowtimes.h"
#include "timeticks.h"

namespace ts {

// The length in pixels `axis` will have at the coming drawing.
double AxisPixels(const QCPAxis* axis);
// The room for labels on `axis`: its length and each label's width (height, on an upright
// axis) as `metrics` give it, with `spacing` between. `metrics` outlives the room.
TickRoom LabelRoom(const QCPAxis* axis, const QFontMetricsF& metrics, double spacing, int maxTicks);

class TimeAxisTicker : public QCPAxisTicker {
  public:
    // `axis` is the axis the ticker serves: its length and tick label font space the labels.
    TimeAxisTicker(std::shared_ptr<const RowTimes> times, XAxisMode mode, const QCPAxis* axis)
        : times_(std::move(times)), mode_(mode), axis_(axis) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

  private:
    std::shared_ptr<const RowTimes> times_;
    XAxisMode mode_;
    const QCPAxis* axis_;
};

}  // namespace ts
