#include "seriesgraph.h"

#include <qcustomplot.h>

#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "windowsuite.h"

using namespace ts;

namespace {

const QColor kLine(200, 0, 0);

// A plot of fixed size and ranges, without grid and ticks over the line; without antialiasing
// two drawings compare pixel by pixel.
struct Plot {
    QCustomPlot plot;
    Plot(const QCPRange& keys, const QCPRange& values, bool antialiased = false) {
        plot.resize(400, 200);
        if (antialiased)
            plot.setAntialiasedElements(QCP::aePlottables);
        else
            plot.setNotAntialiasedElements(QCP::aeAll);
        for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
            axis->grid()->setVisible(false);
            axis->setTicks(false);
        }
        plot.xAxis->setRange(keys);
        plot.yAxis->setRange(values);
    }
    QImage draw() {
        plot.replot(QCustomPlot::rpImmediateRefresh);
        return plot.toPixmap(400, 200).toImage();
    }
};

// Per pixel column of the plot's inner rectangle, the rows the line's colour covers, or at
// least half of it where antialiased (top > bottom where it covers none).
struct Span {
    int top = 1 << 20, bottom = -1;
};
std::vector<Span> Spans(const QImage& image, const QRect& inner) {
    std::vector<Span> spans(static_cast<size_t>(inner.width()));
    for (int x = inner.left(); x <= inner.right(); ++x)
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            if (const QColor c = image.pixelColor(x, y); c.red() - c.green() > 100) {
                Span& s = spans[static_cast<size_t>(x - inner.left())];
                s.top = std::min(s.top, y);
                s.bottom = std::max(s.bottom, y);
            }
    return spans;
}

SeriesData Steps(const std::vector<double>& xs, const std::vector<double>& ys) {
    SeriesData s;
    for (size_t i = 0; i < xs.size(); ++i) s.add(xs[i], ys[i], static_cast<int>(i));
    return s;
}

}  // namespace

class SeriesGraphTest : public QObject {
    Q_OBJECT
  private slots:
    // A step line of few points is the one QCustomPlot's own step graph draws, whole or
    // zoomed into with points on both sides out of sight.
    void sparseStepsDrawAsQCustomPlotsOwn_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("whole") << -1.0 << 31.0;
        QTest::newRow("zoomed in") << 7.5 << 12.25;
        QTest::newRow("beside the points") << 40.0 << 50.0;
    }
    void sparseStepsDrawAsQCustomPlotsOwn() {
        QFETCH(double, from);
        QFETCH(double, to);
        std::vector<double> xs, ys;
        for (int i = 0; i <= 30; ++i) {
            xs.push_back(i);
            ys.push_back(std::sin(i * 0.7) * 40 + (i % 3) * 5);
        }
        Plot ours({from, to}, {-60, 60});
        auto* graph = new SeriesGraph(ours.plot.xAxis, ours.plot.yAxis,
                                      std::make_shared<const SeriesData>(Steps(xs, ys)));
        graph->setPen(QPen(kLine, 1));
        Plot theirs({from, to}, {-60, 60});
        QCPGraph* reference = theirs.plot.addGraph();
        reference->setLineStyle(QCPGraph::lsStepRight);
        reference->setPen(QPen(kLine, 1));
        reference->setData(QVector<double>(xs.begin(), xs.end()),
                           QVector<double>(ys.begin(), ys.end()));
        QCOMPARE(ours.draw(), theirs.draw());
    }

    // Thousands of points per pixel column, drawn antialiased as on screen: every column shows at
    // least the span of its own points (no spike is lost) and reaches no further than the values a
    // step line can bring into it, the point before the column and the one after.
    void denseStepsShowEachColumnsSpan() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jump(-1, 1);
        const int n = 400000;
        std::vector<double> xs(n), ys(n);
        double y = 0;
        for (int i = 0; i < n; ++i) {
            y = std::clamp(y + jump(random), -50.0, 50.0);
            xs[static_cast<size_t>(i)] = i;
            ys[static_cast<size_t>(i)] = i % 50000 == 0 ? 58 : y;  // spikes of one point
        }
        Plot ours({0, n - 1}, {-60, 60}, true);
        auto* graph = new SeriesGraph(ours.plot.xAxis, ours.plot.yAxis,
                                      std::make_shared<const SeriesData>(Steps(xs, ys)));
        graph->setPen(QPen(kLine, 1));
        const QImage image = ours.draw();
        const QRect inner = ours.plot.axisRect()->rect();
        const std::vector<Span> drawn = Spans(image, inner);

        QCPAxis* keys = ours.plot.xAxis;
        QCPAxis* values = ours.plot.yAxis;
        size_t i = 0;
        for (int column = 0; column + 1 < inner.width(); ++column) {
            const int x = inner.left() + column;
            double low = 1e9, high = -1e9, reachLow = 1e9, reachHigh = -1e9;
            const size_t begin = i;
            while (i < xs.size() && keys->coordToPixel(xs[i]) < x + 1) {
                low = std::min(low, ys[i]);
                high = std::max(high, ys[i]);
                ++i;
            }
            if (i == begin || column == 0) continue;  // the edge may be clipped
            for (size_t k = begin > 0 ? begin - 1 : 0; k < std::min(xs.size(), i + 1); ++k) {
                reachLow = std::min(reachLow, ys[k]);
                reachHigh = std::max(reachHigh, ys[k]);
            }
            const Span& s = drawn[static_cast<size_t>(column)];
            // Pixel rows grow downwards; a row may round either way.
            QVERIFY2(s.top <= values->coordToPixel(high) + 1 &&
                         s.bottom >= values->coordToPixel(low) - 1,
                     qPrintable(QString("column %1 misses its points").arg(column)));
            QVERIFY2(s.top >= values->coordToPixel(reachHigh) - 1 &&
                         s.bottom <= values->coordToPixel(reachLow) + 1,
                     qPrintable(QString("column %1 reaches too far").arg(column)));
        }
    }
};

TS_WINDOW_SUITE(SeriesGraph, SeriesGraphTest)

#include "seriesgraph_test.moc"
