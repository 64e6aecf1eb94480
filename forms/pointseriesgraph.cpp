#include "pointseriesgraph.h"

#include <array>
#include <cmath>

namespace ts {

PointSeriesGraph::PointSeriesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis,
                                   std::shared_ptr<const SeriesData> data)
    : QCPGraph(keyAxis, valueAxis), series_(std::move(data)) {
    setLineStyle(QCPGraph::lsNone);
    setScatterStyle(QCPScatterStyle::ssNone);
    QVector<double> keys(series_->x.begin(), series_->x.end());
    QVector<double> values(series_->y.begin(), series_->y.end());
    setData(keys, values, !series_->addedOrder);
}

QColor PointSeriesGraph::ColourValue(PointColour c, const QColor& automatic) {
    switch (c) {
        case PointColour::Grey:
            return QColor(160, 160, 164);
        case PointColour::Green:
            return QColor(0, 128, 0);
        case PointColour::Red:
            return QColor(255, 0, 0);
        case PointColour::Yellow:
            return QColor(255, 255, 0);
        case PointColour::Blue:
            return QColor(0, 0, 255);
        case PointColour::Auto:
            break;
    }
    return automatic;
}

// Mark sizes are given as half sizes, as reach from the point's centre.
QSizeF PointSeriesGraph::markSize() const {
    switch (series_->kind) {
        case SeriesKind::Flags:
            return {4, 10};
        case SeriesKind::LineExtPoints:
            return {6, 6};
        default:
            return {4, 4};
    }
}

void PointSeriesGraph::drawMark(QPainter* painter, const QPointF& at) const {
    const QSizeF size = markSize();
    if (series_->kind != SeriesKind::LineExtPoints) {
        painter->drawRect(QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2,
                                 size.width(), size.height()));
        return;
    }
    const double r = size.width() / 2;
    std::array<QPointF, 6> hexagon;
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 3 * i;
        hexagon[i] = at + QPointF(r * std::cos(a), r * std::sin(a));
    }
    painter->drawPolygon(hexagon.data(), 6);
}

void PointSeriesGraph::draw(QCPPainter* painter) {
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    if (!key || !value || series_->x.empty()) return;
    const QCPRange keys = key->range();
    const QCPRange values = value->range();
    const QColor automatic = pen().color();
    // XY marks are drawn 30 % transparent, so dense tracks stay readable.
    const int alpha = series_->kind == SeriesKind::LineExtPoints ? 178 : 255;
    painter->setPen(Qt::NoPen);
    applyScattersAntialiasingHint(painter);

    // Group marks by colour, and draw one mark per pixel and colour: a dense series has far
    // more points than the plot has pixels.
    const size_t colours = std::size(kAllColours);
    std::array<std::vector<QPointF>, std::size(kAllColours)> byColour;
    const QRect area = clipRect();
    // Hexagons cover several pixels, so one per 2 x 2 pixels looks the same and draws faster.
    const int cellSize = series_->kind == SeriesKind::LineExtPoints ? 2 : 1;
    const int width = std::max(1, area.width() / cellSize + 1);
    const int height = std::max(1, area.height() / cellSize + 1);
    std::vector<uint8_t> drawn(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t i = 0; i < series_->x.size(); ++i) {
        const double x = series_->x[i];
        const double y = series_->y[i];
        if (!keys.contains(x) || !values.contains(y)) continue;
        const size_t c = static_cast<size_t>(series_->colours[i]);
        const QPointF p = coordsToPixels(x, y);
        const int px = (static_cast<int>(p.x()) - area.left()) / cellSize;
        const int py = (static_cast<int>(p.y()) - area.top()) / cellSize;
        if (px >= 0 && py >= 0 && px < width && py < height) {
            uint8_t& cell = drawn[static_cast<size_t>(py) * static_cast<size_t>(width) +
                                  static_cast<size_t>(px)];
            if (cell & (1u << c)) continue;
            cell = static_cast<uint8_t>(cell | (1u << c));
        }
        byColour[c].push_back(p);
    }
    for (size_t c = 0; c < colours; ++c) {
        if (byColour[c].empty()) continue;
        QColor colour = ColourValue(static_cast<PointColour>(c), automatic);
        colour.setAlpha(alpha);
        painter->setBrush(colour);
        if (series_->kind != SeriesKind::LineExtPoints) {
            const QSizeF size = markSize();
            QVector<QRectF> rects;
            rects.reserve(static_cast<int>(byColour[c].size()));
            for (const QPointF& p : byColour[c])
                rects.push_back(QRectF(p.x() - size.width() / 2, p.y() - size.height() / 2,
                                       size.width(), size.height()));
            painter->drawRects(rects.constData(), static_cast<int>(rects.size()));
        } else if (painter->modes().testFlag(QCPPainter::pmVectorized)) {
            // An SVG or PDF file keeps each mark a shape, not a copy of a small picture.
            for (const QPointF& p : byColour[c]) drawMark(painter, p);
        } else {
            // One antialiased hexagon per colour, then copies of it.
            const double r = markSize().width() / 2;
            const int side = static_cast<int>(std::ceil(2 * r)) + 2;
            QPixmap mark(side, side);
            mark.fill(Qt::transparent);
            {
                QPainter mp(&mark);
                mp.setRenderHint(QPainter::Antialiasing);
                mp.setPen(Qt::NoPen);
                mp.setBrush(colour);
                drawMark(&mp, QPointF(side / 2.0, side / 2.0));
            }
            const QPointF offset(side / 2.0, side / 2.0);
            for (const QPointF& p : byColour[c]) painter->drawPixmap(p - offset, mark);
        }
    }
}

void PointSeriesGraph::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(Qt::NoPen);
    const QColor automatic = pen().color();
    if (!series_->colourEachPoint) {
        painter->setBrush(automatic);
        const QSizeF size = markSize() * 1.5;
        painter->drawRect(QRectF(rect.center().x() - size.width() / 2,
                                 rect.center().y() - size.height() / 2, size.width(),
                                 size.height()));
        return;
    }
    // One swatch per colour the series uses, so the legend explains the colouring.
    std::vector<QColor> used;
    for (PointColour c : kAllColours)
        if (std::find(series_->colours.begin(), series_->colours.end(), c) !=
            series_->colours.end())
            used.push_back(ColourValue(c, automatic));
    if (used.empty()) used.push_back(automatic);
    const double w = rect.width() / static_cast<double>(used.size());
    for (size_t i = 0; i < used.size(); ++i) {
        painter->setBrush(used[i]);
        painter->drawRect(
            QRectF(rect.left() + w * static_cast<double>(i), rect.top() + 2, w, rect.height() - 4));
    }
}

}  // namespace ts
