// Charts on a small screen: the tiles fill the room below the main window without holes and
// never lower than a strip can be, legends give way to the data in tiny plots, and the
// coordinates of the Track chart take only the decimals their zoom needs. ctest runs this
// suite on the default screen and on one of 1366x768.
#include <qcustomplot.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "chartplacement.h"
#include "chartwindow.h"
#include "chartwindows.h"
#include "formstestsupport.h"
#include "placementcheck.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

ChartWindow* ChartNamed(MainWindow& w, const QString& name) {
    for (ChartWindow* c : w.chartWindows()->windows())
        if (c->windowTitle() == name) return c;
    return nullptr;
}

// What is wrong with `frames` (in the chart file's order) as tiles of `area`, or nothing:
// each inside it, none over another, together all of it, rows of at least one strip while the
// area is that high, and the file's order read row by row.
QString TilingFault(const std::vector<QRect>& frames, const QRect& area) {
    long long covered = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const QRect& a = frames[i];
        if (!area.contains(a)) return QString("tile %1 is outside the area").arg(i);
        if (a.height() < std::min(kMinStripHeight, area.height()))
            return QString("tile %1 is %2 px high").arg(i).arg(a.height());
        covered += static_cast<long long>(a.width()) * a.height();
        for (size_t j = i + 1; j < frames.size(); ++j)
            if (a.intersects(frames[j])) return QString("tiles %1 and %2 overlap").arg(i).arg(j);
        if (i > 0) {
            const QRect& b = frames[i - 1];
            const bool next = a.top() == b.top()
                                  ? a.left() == b.right() + 1
                                  : a.top() == b.bottom() + 1 && a.left() == area.left();
            if (!next) return QString("tile %1 does not follow tile %2").arg(i).arg(i - 1);
        }
    }
    if (covered != static_cast<long long>(area.width()) * area.height())
        return QString("the tiles leave %1 px of the area uncovered")
            .arg(static_cast<long long>(area.width()) * area.height() - covered);
    return {};
}

std::vector<QRect> VisibleFrames(MainWindow& w) {
    std::vector<QRect> frames;
    for (ChartWindow* c : w.chartWindows()->windows())
        if (c->isVisible()) frames.push_back(c->frameGeometry());
    return frames;
}

// The decimals `step` has, found by trying: 0.0005 has 4.
int DecimalsOf(double step) {
    for (int d = 0; d < 12; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled) return d;
    }
    return 12;
}

// The decimals of every tick label of `axis` as drawn, all equal to those of its step.
int LabelDecimals(QCPAxis* axis) {
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    if (ticks.size() < 2 || labels.size() != ticks.size()) return -1;
    const int step = DecimalsOf(ticks[1] - ticks[0]);
    for (const QString& label : labels) {
        const int comma = label.indexOf(',');
        const int decimals = comma < 0 ? 0 : static_cast<int>(label.size()) - comma - 1;
        if (decimals != step || label.contains('.')) return -1;
    }
    return step;
}

void Resize(ChartWindow* c, QSize size) {
    c->resize(size);
    c->plot()->resize(size);
    c->plot()->replot();
}

}  // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT
  private slots:
    // At the first start the nine default charts fill the room between the main window and
    // the screen's bottom, row by row in the file's order; "Tile charts" does the same for the
    // ones left open.
    void chartsFillTheirRowsBelowTheMainWindow() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        MainWindow& w = *h.window;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect main = w.frameGeometry();
        QCOMPARE(main, ToQRect(FirstMainWindowPlacement(ToScreenRect(screen))));
        const QRect below(screen.left(), main.bottom() + 1, screen.width(),
                          screen.bottom() - main.bottom());
        std::vector<QRect> frames = VisibleFrames(w);
        QCOMPARE(frames.size(), size_t(9));
        QString fault = TilingFault(frames, below);
        QVERIFY2(fault.isEmpty(), qPrintable(QString("first start on %1x%2: %3")
                                                 .arg(screen.width())
                                                 .arg(screen.height())
                                                 .arg(fault)));

        ChartNamed(w, "Altitude GPS")->close();
        w.tileCharts();
        frames = VisibleFrames(w);
        QCOMPARE(frames.size(), size_t(8));
        fault = TilingFault(frames, below);
        QVERIFY2(fault.isEmpty(), qPrintable("tiled: " + fault));
    }

    // A plot too small for its legend hides it and the plot's tooltip names the series with
    // their values at the cursor; a larger one shows the legend again.
    void aSmallChartsValuesAreInItsTooltip() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        MainWindow& w = *h.window;
        w.SelectRow(120, -1);
        ChartWindow* battery = ChartNamed(w, "Battery");
        QVERIFY(battery);
        Resize(battery, QSize(339, 103));  // a tile of the old layout at 1366x768
        QVERIFY(!battery->plot()->legend->visible());
        const QStringList lines = battery->plot()->toolTip().split('\n');
        QCOMPARE(lines, QStringList({battery->legendText(0), battery->legendText(1)}));
        QVERIFY2(lines[0].startsWith("Voltage (V): 2"), qPrintable(lines[0]));
        w.SelectRow(121, -1);
        QCOMPARE(battery->plot()->toolTip().split('\n').at(1), battery->legendText(1));

        Resize(battery, QSize(900, 700));
        QVERIFY(battery->plot()->legend->visible());
        QVERIFY(battery->plot()->toolTip().isEmpty());
    }

    // The Track chart's coordinates: level labels with the decimals of their step, fewer than
    // the log's seven for the whole flight, more as the wheel zooms in.
    void coordinateLabelsTakeTheDecimalsOfTheirStep() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        ChartWindow* track = ChartNamed(*h.window, "Track");
        QVERIFY(track);
        Resize(track, QSize(339, 200));
        QCPAxis* lat = track->plot()->yAxis;
        QCPAxis* lon = track->plot()->xAxis;
        QCOMPARE(lon->tickLabelRotation(), 0.0);
        const int latWhole = LabelDecimals(lat), lonWhole = LabelDecimals(lon);
        QVERIFY2(latWhole >= 0 && latWhole < 7, qPrintable(QString::number(latWhole)));
        QVERIFY2(lonWhole >= 0 && lonWhole < 7, qPrintable(QString::number(lonWhole)));
        for (int i = 0; i < 3; ++i) track->zoomAround(0.1, track->plot()->axisRect()->center());
        QVERIFY(LabelDecimals(lat) > latWhole);
        QVERIFY(LabelDecimals(lon) > lonWhole);
    }
};

TS_WINDOW_SUITE(SmallScreen, SmallScreenTest)

#include "smallscreen_test.moc"
