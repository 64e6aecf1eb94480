#pragma once
// Ticks on round times for a chart whose x is the row: the flight time since the first point
// or the log's time of day, placed at the rows where those times fall.
#include <qcustomplot.h>

#include <memory>

#include "rowtimes.h"

namespace ts {

class TimeAxisTicker : public QCPAxisTicker {
  public:
    TimeAxisTicker(std::shared_ptr<const RowTimes> times, XAxisMode mode)
        : times_(std::move(times)), mode_(mode) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

  private:
    std::shared_ptr<const RowTimes> times_;
    XAxisMode mode_;
};

}  // namespace ts
