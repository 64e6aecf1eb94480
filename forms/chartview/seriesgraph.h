#pragma once
// One series of a chart, drawn straight from its shared points: QCPGraph and QCPCurve would
// each keep a copy of them, 16 to 24 bytes a point, and a window holds dozens of series of a
// million points. Step lines, XY lines and coloured marks; no selection of its own.
#include <qcustomplot.h>

#include <memory>

#include "chartseries.h"

namespace ts {

class SeriesGraph : public QCPAbstractPlottable {
  public:
    SeriesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, std::shared_ptr<const SeriesData> data);

    static QColor ColourValue(PointColour c, const QColor& automatic);

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                           const QCPRange& inKeyRange) const override;

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    void drawSteps(QCPPainter* painter) const;
    void drawCurve(QCPPainter* painter) const;
    void drawMarks(QCPPainter* painter) const;
    void drawMark(QPainter* painter, const QPointF& at) const;
    QSizeF markSize() const;
    QCPRange rangeOf(bool& foundRange, QCP::SignDomain domain, bool keys,
                     const QCPRange& inKeyRange) const;
    // The points [first, last) whose x may show in the key axis' range.
    std::pair<size_t, size_t> visiblePoints() const;

    std::shared_ptr<const SeriesData> series_;
    SeriesExtents extents_;     // taken where the series was built
    unsigned usedColours_ = 0;  // bit c: some point has colour c
};

}  // namespace ts
