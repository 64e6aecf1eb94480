#pragma once
// A point series whose marks carry their own colours and shapes; QCPGraph draws one style
// for all points. Data ranges and hit tests still come from the graph's own data.
#include <qcustomplot.h>

#include <memory>

#include "chartseries.h"

namespace ts {

class PointSeriesGraph : public QCPGraph {
  public:
    PointSeriesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, std::shared_ptr<const SeriesData> data);

    static QColor ColourValue(PointColour c, const QColor& automatic);

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    void drawMark(QPainter* painter, const QPointF& at) const;
    QSizeF markSize() const;

    std::shared_ptr<const SeriesData> series_;
};

}  // namespace ts
