#pragma once
// A small chart of one trend of one airframe: a point a flight, the baseline drawn across.
#include <QWidget>

#include "trends.h"

class QCustomPlot;

namespace ts {

class TrendPlot : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 170;
    TrendPlot(const TrendSeries& series, const TrendFinding& finding, QWidget* parent = nullptr);

    QCustomPlot* plot() const { return plot_; }
    // "S123 · M3 · motors.balance"
    QString title() const { return title_; }

  private:
    QCustomPlot* plot_;
    QString title_;
};

}  // namespace ts
