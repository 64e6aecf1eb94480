#include "chartcursor.h"

namespace ts {

ChartCursor::ChartCursor(QCustomPlot* plot) : QCPLayerable(plot, QString::fromLatin1(kLayer)) {}

void ChartCursor::setSeries(std::shared_ptr<const SeriesData> series, bool xy, bool xIsRow) {
    series_ = std::move(series);
    xy_ = xy;
    xIsRow_ = xIsRow;
}

void ChartCursor::setRow(int row) { row_ = row; }

std::optional<QPointF> ChartCursor::position() const {
    if (!series_ || row_ < 1 || !mParentPlot) return std::nullopt;
    QCPAxis* x = mParentPlot->xAxis;
    QCPAxis* y = mParentPlot->yAxis;
    // Points are found by their own row: dropped rows and sorted points make indexes lie.
    const int index = PointIndexOfRow(*series_, row_);
    if (index < 0) {
        // A row without a point (a flags chart, a dropped value) still has its place in time.
        if (xy_ || !xIsRow_) return std::nullopt;
        return QPointF(x->coordToPixel(row_), 0);
    }
    return QPointF(x->coordToPixel(series_->xAt(static_cast<size_t>(index))),
                   y->coordToPixel(series_->yAt(static_cast<size_t>(index))));
}

void ChartCursor::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, true, QCP::aeOther);
}

QRect ChartCursor::clipRect() const {
    return mParentPlot && mParentPlot->axisRect() ? mParentPlot->axisRect()->rect()
                                                  : QCPLayerable::clipRect();
}

void ChartCursor::draw(QCPPainter* painter) {
    const auto p = position();
    if (!p) return;
    painter->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    if (xy_) {
        painter->drawEllipse(*p, 6.0, 6.0);
        return;
    }
    const QRect area = mParentPlot->axisRect()->rect();
    painter->drawLine(QPointF(p->x(), area.top()), QPointF(p->x(), area.bottom()));
}

}  // namespace ts
