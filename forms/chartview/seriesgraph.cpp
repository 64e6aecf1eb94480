#include "seriesgraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ts {
namespace {

// Plot coordinates to pixels, one multiply and add per axis where the axis is linear.
class PixelMap {
  public:
    PixelMap(const QCPAxis* key, const QCPAxis* value)
        : key_(key), value_(value), horizontal_(key->orientation() == Qt::Horizontal) {
        linear_ = key->scaleType() == QCPAxis::stLinear &&
                  value->scaleType() == QCPAxis::stLinear && horizontal_;
        if (!linear_) return;
        fit(key, kOrigin_, kScale_);
        fit(value, vOrigin_, vScale_);
    }
    QPointF operator()(double k, double v) const {
        if (linear_) return {kOrigin_ + k * kScale_, vOrigin_ + v * vScale_};
        const double kp = key_->coordToPixel(k), vp = value_->coordToPixel(v);
        return horizontal_ ? QPointF(kp, vp) : QPointF(vp, kp);
    }
    // The pixel along the key axis, and along the value axis.
    double key(double k) const { return linear_ ? kOrigin_ + k * kScale_ : key_->coordToPixel(k); }
    double value(double v) const {
        return linear_ ? vOrigin_ + v * vScale_ : value_->coordToPixel(v);
    }

  private:
    static void fit(const QCPAxis* axis, double& origin, double& scale) {
        const QCPRange r = axis->range();
        const double a = axis->coordToPixel(r.lower), b = axis->coordToPixel(r.upper);
        scale = r.upper != r.lower ? (b - a) / (r.upper - r.lower) : 0;
        origin = a - r.lower * scale;
    }

    const QCPAxis* key_;
    const QCPAxis* value_;
    bool horizontal_, linear_ = false;
    double kOrigin_ = 0, kScale_ = 0, vOrigin_ = 0, vScale_ = 0;
};

bool InDomain(double v, QCP::SignDomain domain) {
    if (!std::isfinite(v)) return false;
    if (domain == QCP::sdPositive) return v > 0;
    if (domain == QCP::sdNegative) return v < 0;
    return true;
}

// Far outside the plot Qt's rasteriser slows down; a step line's hidden parts may be cut.
constexpr double kFarPixels = 1e5;

// On screen a 1-pixel pen drawn as cosmetic looks the same and strokes many times faster (as
// QCustomPlot's own lines do); a vector file keeps the pen as it is.
QPen LinePen(const QCPPainter* painter, QPen pen) {
    if (!painter->modes().testFlag(QCPPainter::pmVectorized) && qFuzzyCompare(pen.widthF(), 1.0))
        pen.setWidth(0);
    return pen;
}

// The first point from `begin` on whose key pixel falls outside the column [column, column + 1).
// The keys are sorted and the axis monotonic, so the points inside come one after another and
// are found by doubling steps, then halving them: a dense column costs a few looks, not one a
// point.
template <class Inside>
size_t ColumnEnd(const Inside& inside, size_t begin, size_t last) {
    if (begin >= last || !inside(begin)) return begin;
    size_t in = begin, out = last;
    for (size_t step = 1; in + step < last; step *= 2) {
        if (!inside(in + step)) {
            out = in + step;
            break;
        }
        in += step;
    }
    return PartitionPoint(in + 1, out, inside);
}

}  // namespace

SeriesGraph::SeriesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis,
                         std::shared_ptr<const SeriesData> data)
    : QCPAbstractPlottable(keyAxis, valueAxis), series_(std::move(data)) {
    extents_ = series_->extents();
    usedColours_ = extents_.colours;
}

double SeriesGraph::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange SeriesGraph::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    return rangeOf(foundRange, inSignDomain, true, QCPRange());
}

QCPRange SeriesGraph::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                    const QCPRange& inKeyRange) const {
    return rangeOf(foundRange, inSignDomain, false, inKeyRange);
}

QCPRange SeriesGraph::rangeOf(bool& foundRange, QCP::SignDomain domain, bool keys,
                              const QCPRange& inKeyRange) const {
    const bool allKeys = keys || inKeyRange == QCPRange();
    if (allKeys) {
        const SeriesExtents::Sign sign = domain == QCP::sdPositive   ? SeriesExtents::Positive
                                         : domain == QCP::sdNegative ? SeriesExtents::Negative
                                                                     : SeriesExtents::Any;
        const ValueExtent& e = keys ? extents_.x[sign] : extents_.y[sign];
        foundRange = e.found;
        return QCPRange(e.low, e.high);
    }
    const SeriesData::Reader s = series_->reader();
    double lower = 0, upper = 0;
    foundRange = false;
    for (size_t i = 0, n = series_->size(); i < n; ++i) {
        const double v = keys ? s.xAt(i) : s.yAt(i);
        if (!InDomain(v, domain) || (!allKeys && !inKeyRange.contains(s.xAt(i)))) continue;
        if (!foundRange || v < lower) lower = v;
        if (!foundRange || v > upper) upper = v;
        foundRange = true;
    }
    return QCPRange(lower, upper);
}

std::pair<size_t, size_t> SeriesGraph::visiblePoints() const {
    const size_t count = series_->size();
    if (series_->addedOrder) return {0, count};
    const SeriesData::Reader s = series_->reader();
    // Sorted by x: the points in the range, and one on each side that a line reaches in from.
    const QCPRange keys = keyAxis()->range();
    const auto firstWhere = [&](auto before) {
        return PartitionPoint(0, count, [&](size_t i) { return before(s.xAt(i)); });
    };
    const size_t first = firstWhere([&](double x) { return x < keys.lower; });
    const size_t last = firstWhere([&](double x) { return x <= keys.upper; });
    return {first > 0 ? first - 1 : 0, std::min(count, last + 1)};
}

void SeriesGraph::draw(QCPPainter* painter) {
    if (!keyAxis() || !valueAxis() || series_->empty()) return;
    switch (series_->look().stroke) {
        case SeriesLook::Stroke::Marks:
            drawMarks(painter);
            break;
        case SeriesLook::Stroke::Curve:
            drawCurve(painter);
            break;
        case SeriesLook::Stroke::Steps:
            drawSteps(painter);
            break;
    }
}

void SeriesGraph::drawSteps(QCPPainter* painter) const {
    const SeriesData::Reader s = series_->reader();
    const PixelMap pixel(keyAxis(), valueAxis());
    const auto [first, last] = visiblePoints();
    if (first >= last) return;
    const QRect area = clipRect();
    const bool horizontal = keyAxis()->orientation() == Qt::Horizontal;
    const double keyLow = (horizontal ? area.left() : area.top()) - kFarPixels;
    const double keyHigh = (horizontal ? area.right() : area.bottom()) + kFarPixels;
    const double valueLow = (horizontal ? area.top() : area.left()) - kFarPixels;
    const double valueHigh = (horizontal ? area.bottom() : area.right()) + kFarPixels;
    const auto keyAt = [&](size_t i) { return std::clamp(pixel.key(s.xAt(i)), keyLow, keyHigh); };
    const auto valuePixel = [&](double y) {
        return std::clamp(pixel.value(y), valueLow, valueHigh);
    };
    QVector<QPointF> line;
    line.reserve(static_cast<int>(
        std::min<size_t>(4 * static_cast<size_t>(area.width()) + 8, 2 * (last - first))));
    const auto vertex = [&](double key, double value) {
        line.push_back(horizontal ? QPointF(key, value) : QPointF(value, key));
    };

    // Each point's value reaches back to the point before it, as QCPGraph's lsStepRight: the
    // vertices (key before, value) and (key, value). Of the vertices that fall into one pixel
    // column only the first, the lowest, the highest and the last are drawn: what the column
    // shows of them. Dense series have many points per column, so the values of a column are
    // compared as numbers and only those four made pixels.
    double columnKey = keyAt(first), column = std::floor(columnKey);
    double firstY = s.yAt(first), lowY = firstY, highY = firstY, lastY = firstY;
    double lastKey = columnKey;
    size_t vertices = 2;  // the first point stands for both of its vertices
    const auto endColumn = [&] {
        const double entry = valuePixel(firstY);
        if (vertices <= 2) {
            vertex(columnKey, entry);
            if (vertices > 1) vertex(lastKey, valuePixel(lastY));
            return;
        }
        // A column of several vertices is drawn on its own pixels (the painter moves lines half
        // a pixel), through its span from the end nearer the entry, which strokes it about once.
        double nearer = valuePixel(lowY), farther = valuePixel(highY);
        if (std::abs(entry - farther) < std::abs(entry - nearer)) std::swap(nearer, farther);
        vertex(column, entry);
        vertex(column, nearer);
        vertex(column, farther);
        vertex(column, valuePixel(lastY));
    };
    for (size_t i = first + 1;;) {
        // Points whose keys stay in the column bring both their vertices into it.
        const size_t end = ColumnEnd(
            [&](size_t k) {
                const double key = keyAt(k);
                return key >= column && key < column + 1;
            },
            i, last);
        if (end > i) {
            vertices += 2 * (end - i);
            s.yRange(i, end, lowY, highY);
            lastKey = keyAt(end - 1);
            lastY = s.yAt(end - 1);
        }
        if (end == last) break;
        // The next point's (key before, y) ends the column, its (key, y) opens one.
        i = end;
        const double key = keyAt(i), y = s.yAt(i);
        lowY = std::min(lowY, y);
        highY = std::max(highY, y);
        lastY = y;
        ++vertices;
        endColumn();
        columnKey = lastKey = key;
        column = std::floor(key);
        firstY = lowY = highY = y;
        vertices = 1;
        ++i;
    }
    endColumn();
    applyDefaultAntialiasingHint(painter);
    painter->setPen(LinePen(painter, mPen));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(line.constData(), static_cast<int>(line.size()));
}

void SeriesGraph::drawCurve(QCPPainter* painter) const {
    const SeriesData::Reader s = series_->reader();
    const size_t count = series_->size();
    const PixelMap pixel(keyAxis(), valueAxis());
    const QRectF area = QRectF(clipRect()).adjusted(-2, -2, 2, 2);
    applyDefaultAntialiasingHint(painter);
    painter->setPen(LinePen(painter, mPen));
    painter->setBrush(Qt::NoBrush);
    // Runs of segments that touch the plot, each point a pixel away from the one before.
    QVector<QPointF> run;
    const auto endRun = [&] {
        if (run.size() > 1) painter->drawPolyline(run.constData(), static_cast<int>(run.size()));
        run.clear();
    };
    QPointF before = pixel(s.xAt(0), s.yAt(0));
    for (size_t i = 1; i < count; ++i) {
        const QPointF p = pixel(s.xAt(i), s.yAt(i));
        const QRectF reach = QRectF(before, p).normalized();
        const bool touches = reach.right() >= area.left() && reach.left() <= area.right() &&
                             reach.bottom() >= area.top() && reach.top() <= area.bottom();
        if (!touches) {
            endRun();
        } else {
            if (run.isEmpty()) run.push_back(before);
            const QPointF& drawn = run.back();
            const bool last = i + 1 == count;
            if (last || std::abs(p.x() - drawn.x()) >= 1 || std::abs(p.y() - drawn.y()) >= 1)
                run.push_back(p);
        }
        before = p;
    }
    endRun();
}

QColor SeriesGraph::ColourValue(PointColour c, const QColor& automatic) {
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
QSizeF SeriesGraph::markSize() const {
    const SeriesLook look = series_->look();
    return {look.markWidth, look.markHeight};
}

void SeriesGraph::drawMark(QPainter* painter, const QPointF& at) const {
    const QSizeF size = markSize();
    if (series_->look().mark == SeriesLook::Mark::Rect) {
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

void SeriesGraph::drawMarks(QCPPainter* painter) const {
    QCPAxis* key = keyAxis();
    QCPAxis* value = valueAxis();
    const SeriesData::Reader s = series_->reader();
    const PixelMap pixel(key, value);
    const QCPRange keys = key->range();
    const QCPRange values = value->range();
    const QColor automatic = pen().color();
    const SeriesLook look = series_->look();
    painter->setPen(Qt::NoPen);
    applyScattersAntialiasingHint(painter);

    // Group marks by colour, and draw one mark per pixel and colour: a dense series has far
    // more points than the plot has pixels.
    const size_t colours = std::size(kAllColours);
    std::array<std::vector<QPointF>, std::size(kAllColours)> byColour;
    const QRect area = clipRect();
    // Large marks cover several pixels, so one per cell of them looks the same and draws faster.
    const int cellSize = look.cellSize;
    const int width = std::max(1, area.width() / cellSize + 1);
    const int height = std::max(1, area.height() / cellSize + 1);
    std::vector<uint8_t> drawn(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const auto [first, last] = visiblePoints();
    for (size_t i = first; i < last; ++i) {
        const double x = s.xAt(i);
        const double y = s.yAt(i);
        if (!keys.contains(x) || !values.contains(y)) continue;
        const size_t c = static_cast<size_t>(s.colourAt(i));
        const QPointF p = pixel(x, y);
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
        colour.setAlpha(look.alpha);
        painter->setBrush(colour);
        if (look.mark == SeriesLook::Mark::Rect) {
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

void SeriesGraph::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    if (!series_->isPointSeries()) {
        // A line across the middle, as QCPGraph draws it (dashed pens need the 5 more pixels).
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
        const double y = rect.top() + rect.height() / 2.0;
        painter->drawLine(QLineF(rect.left(), y, rect.right() + 5, y));
        return;
    }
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
        if (usedColours_ & (1u << static_cast<unsigned>(c)))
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
