#pragma once
// The selected row's mark in a chart: a vertical line, or a circle on XY charts. It lives on
// a buffered layer of its own, so moving it repaints that layer and never the data.
#include <qcustomplot.h>

#include <memory>

#include "chartseries.h"

namespace ts {

class ChartCursor : public QCPLayerable {
  public:
    static constexpr const char* kLayer = "cursor";

    explicit ChartCursor(QCustomPlot* plot);

    // The first series of the chart, whose points the cursor marks.
    void setSeries(std::shared_ptr<const SeriesData> series, bool xy, bool xIsRow);
    void setRow(int row);
    int row() const { return row_; }
    // Where the cursor is drawn, in plot pixels; none when the row has no point.
    std::optional<QPointF> position() const;

  protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

  private:
    std::shared_ptr<const SeriesData> series_;
    bool xy_ = false;
    bool xIsRow_ = true;
    int row_ = -1;
};

}  // namespace ts
