#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include "../support/maketable.h"
#include "chartwindow.h"
#include "chartwindows.h"
#include "columnpicker.h"
#include "formstestsupport.h"
#include "mainstatusbar.h"
#include "settingsstore.h"
#include "timeaxisticker.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

// A log of `points` points `step` seconds apart from `start` (seconds of the day; past
// 86,400 the next day), its times written with a date.
LogTable TimedTable(int points, int step, int start) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < points; ++i) {
        const int s = start + i * step;
        char text[40];
        std::snprintf(text, sizeof text, "2026-05-%02dT%02d:%02d:%02dZ", 14 + s / 86400,
                      s / 3600 % 24, s / 60 % 60, s % 60);
        rows.push_back({text});
    }
    return makeTable({"time"}, rows);
}

struct Ticks {
    QVector<double> at;
    QStringList labels;
};

Ticks Generate(const LogTable& table, XAxisMode mode, double from, double to) {
    QCustomPlot plot;
    plot.setViewport(QRect(0, 0, 1200, 400));
    TimeAxisTicker ticker(RowTimes::FromTable(table), mode, plot.xAxis);
    Ticks t;
    QVector<QString> labels;
    ticker.generate(QCPRange(from, to), QLocale::c(), 'g', 6, t.at, nullptr, &labels);
    t.labels = QStringList(labels.begin(), labels.end());
    return t;
}

SeriesData Series(const std::string& title, std::vector<int> rows, std::vector<double> ys) {
    SeriesData s;
    s.title = title;
    for (size_t i = 0; i < rows.size(); ++i) {
        s.add(rows[i], ys[i], rows[i]);
    }
    return s;
}

ChartWindow* ChartNamed(MainWindow& w, const QString& name) {
    for (ChartWindow* c : w.chartWindows()->windows())
        if (c->windowTitle() == name) return c;
    return nullptr;
}

}  // namespace

class ChartReadingTest : public QObject {
    Q_OBJECT
  private slots:
    // Round times for logs of 30 s, 20 min and 3 h, and one over midnight; each tick stands
    // at the row of its time.
    void tickLabelsFallOnRoundTimes_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("secondTickRow");
        const int ten = 10 * 3600;
        QTest::newRow("30 s, flight")
            << 31 << 1 << ten << int(XAxisMode::FlightTime)
            << QStringList{"0:00", "0:05", "0:10", "0:15", "0:20", "0:25", "0:30"} << 6.0;
        QTest::newRow("30 s, clock")
            << 31 << 1 << ten + 2 << int(XAxisMode::TimeOfDay)
            << QStringList{"10:00:05", "10:00:10", "10:00:15", "10:00:20", "10:00:25", "10:00:30"}
            << 9.0;
        QTest::newRow("20 min, flight")
            << 1201 << 1 << ten << int(XAxisMode::FlightTime)
            << QStringList{"0:00", "5:00", "10:00", "15:00", "20:00"} << 301.0;
        QTest::newRow("3 h, flight")
            << 1081 << 10 << ten << int(XAxisMode::FlightTime)
            << QStringList{"0:00", "30:00", "1:00:00", "1:30:00", "2:00:00", "2:30:00", "3:00:00"}
            << 181.0;
        QTest::newRow("3 h, clock") << 1081 << 10 << ten << int(XAxisMode::TimeOfDay)
                                    << QStringList{"10:00:00", "10:30:00", "11:00:00", "11:30:00",
                                                   "12:00:00", "12:30:00", "13:00:00"}
                                    << 181.0;
        QTest::newRow("over midnight, clock")
            << 1201 << 1 << 86400 - 600 << int(XAxisMode::TimeOfDay)
            << QStringList{"23:50:00", "23:55:00", "00:00:00", "00:05:00", "00:10:00"} << 301.0;
        QTest::newRow("over midnight, flight")
            << 1201 << 1 << 86400 - 600 << int(XAxisMode::FlightTime)
            << QStringList{"0:00", "5:00", "10:00", "15:00", "20:00"} << 301.0;
    }
    void tickLabelsFallOnRoundTimes() {
        QFETCH(int, points);
        QFETCH(int, step);
        QFETCH(int, start);
        QFETCH(int, mode);
        QFETCH(QStringList, labels);
        QFETCH(double, secondTickRow);
        const Ticks t = Generate(TimedTable(points, step, start), XAxisMode(mode), 1, points);
        QCOMPARE(t.labels, labels);
        QCOMPARE(t.at.size(), labels.size());
        QVERIFY(std::abs(t.at[1] - secondTickRow) < 1e-9);
    }

    // Times without a date over midnight, a zoomed range, and a log without readable times.
    void tickLabelsOfOtherLogs() {
        const LogTable noDate = makeTable(
            {"time"}, {{"23:59:58"}, {"23:59:59"}, {"00:00:00"}, {"00:00:01"}, {"00:00:02"}});
        QCOMPARE(Generate(noDate, XAxisMode::TimeOfDay, 1, 5).labels,
                 (QStringList{"23:59:58", "23:59:59", "00:00:00", "00:00:01", "00:00:02"}));
        // Zoomed in on 20 s of a 20 min log: ticks every 5 s, only inside the range.
        const Ticks zoomed = Generate(TimedTable(1201, 1, 36000), XAxisMode::FlightTime, 98, 120);
        QCOMPARE(zoomed.labels, (QStringList{"1:40", "1:45", "1:50", "1:55"}));
        // Zoomed out until the log fills a tenth of the axis: the ticks suit the axis, and
        // stand only where the log has times.
        const Ticks wide = Generate(TimedTable(1201, 1, 36000), XAxisMode::FlightTime, -2000, 3000);
        QCOMPARE(wide.labels, (QStringList{"0:00", "15:00"}));
        QVERIFY(!RowTimes::FromTable(makeTable({"time"}, {{"x"}, {"10:00:00"}, {"y"}})));
        QVERIFY(!RowTimes::FromTable(makeTable({"Voltage"}, {{"1"}, {"2"}})));
    }

    // As drawn at a tile's width and a screen's: no label over another, one mark for a
    // 30-minute gap and, with room, labels after it; the time of day as a log in +02:00
    // writes it.
    void timeAxisAsDrawn_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mode");
        for (const int width : {300, 448, 960, 1920})
            for (const XAxisMode m : {XAxisMode::FlightTime, XAxisMode::TimeOfDay})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 px, %2").arg(width).arg(XAxisModeName(m))))
                    << width << int(m);
    }
    void timeAxisAsDrawn() {
        QFETCH(int, width);
        QFETCH(int, mode);
        // Ten minutes from 12:00:00+02:00, half an hour without points, ten minutes more.
        std::vector<std::vector<std::string>> cells;
        std::vector<int> rows;
        for (int i = 0; i < 1200; ++i) {
            const int s = 12 * 3600 + i + (i >= 600 ? 1800 : 0);
            char text[40];
            std::snprintf(text, sizeof text, "2026-05-14T%02d:%02d:%02d+02:00", s / 3600,
                          s / 60 % 60, s % 60);
            cells.push_back({text});
            rows.push_back(i + 1);
        }
        ChartWindow w(nullptr);
        w.addSeries({Series("Voltage", rows, std::vector<double>(rows.size(), 16.0))}, true);
        w.setXAxis(XAxisMode(mode), RowTimes::FromTable(makeTable({"time"}, cells)));
        w.resize(width, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.plot()->replot();
        const QCPAxis* x = w.plot()->xAxis;
        const QVector<double> ticks = x->tickVector();
        const QVector<QString> labels = x->tickVectorLabels();
        QVERIFY(ticks.size() >= 2);
        const QFontMetricsF metrics(x->tickLabelFont());
        const auto edge = [&](int i, int side) {
            return x->coordToPixel(ticks[i]) + side * metrics.horizontalAdvance(labels[i]) / 2;
        };
        for (int i = 1; i < ticks.size(); ++i)
            QVERIFY2(edge(i, -1) > edge(i - 1, 1),
                     qPrintable(labels[i - 1] + " reaches into " + labels[i]));
        const auto inGap =
            std::count_if(ticks.begin(), ticks.end(), [](double t) { return t > 600 && t <= 601; });
        QCOMPARE(int(inGap), 1);
        const int mark =
            int(std::find_if(ticks.begin(), ticks.end(), [](double t) { return t > 600; }) -
                ticks.begin());
        QCOMPARE(labels[mark],
                 mode == int(XAxisMode::FlightTime) ? QString("40:00") : QString("12:40:00"));
        // A tile of 300 pixels has room for ten-minute steps only: the next is past the end.
        if (width >= 448) QVERIFY2(mark + 1 < ticks.size(), "no label after the gap");
        if (mode == int(XAxisMode::TimeOfDay)) QVERIFY(labels.first().startsWith("12:"));
    }

    // Each entry shows its value at the cursor, with a decimal comma, or its title alone
    // where the series has no point at that row.
    void legendShowsTheValueAtTheCursor() {
        ChartWindow w(nullptr);
        w.addSeries({Series("Voltage (V)", {1, 2, 4}, {16.8, 16.25, 15}),
                     Series("Current (A)", {1, 2, 3, 4}, {0.4, 12, 13.5, -0.001})},
                    true);
        w.setSelectedRow(2);
        QCOMPARE(w.legendText(0), QString("Voltage (V): 16,25"));
        QCOMPARE(w.legendText(1), QString("Current (A): 12"));
        w.setSelectedRow(3);
        QCOMPARE(w.legendText(0), QString("Voltage (V)"));
        QCOMPARE(w.legendText(1), QString("Current (A): 13,5"));
        w.setSelectedRow(4);
        QCOMPARE(w.legendText(1), QString("Current (A): -0,001"));
        w.setSelectedRow(-1);
        QCOMPARE(w.legendText(0), QString("Voltage (V)"));
    }

    // Zooming one row-based chart gives the others its x range, each fitting its y axis;
    // a reset resets them all. XY charts stay as they are; unlinked, nothing follows.
    void zoomIsLinkedAcrossRowCharts() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        MainWindow& w = *h.window;
        ChartWindow* battery = ChartNamed(w, "Battery");
        ChartWindow* altitude = ChartNamed(w, "Altitude barometric");
        ChartWindow* attitude = ChartNamed(w, "Attitude");
        ChartWindow* track = ChartNamed(w, "Track");
        QVERIFY(battery && altitude && attitude && track);
        QVERIFY(track->isXY() && !track->rowBased());
        const QCPRange altitudeY = altitude->plot()->yAxis->range();
        const QCPRange trackX = track->plot()->xAxis->range();
        const QCPRange whole = battery->plot()->xAxis->range();

        battery->zoomByPercent(120);
        const QCPRange zoomed = battery->plot()->xAxis->range();
        QVERIFY(zoomed.size() < whole.size());
        for (ChartWindow* c : {altitude, attitude}) {
            QCOMPARE(c->plot()->xAxis->range().lower, zoomed.lower);
            QCOMPARE(c->plot()->xAxis->range().upper, zoomed.upper);
        }
        const QCPRange followedY = altitude->plot()->yAxis->range();
        QVERIFY(followedY.lower >= altitudeY.lower && followedY.upper <= altitudeY.upper);
        QCOMPARE(track->plot()->xAxis->range(), trackX);

        // Home on another chart brings all back.
        QTest::keyClick(attitude, Qt::Key_Home);
        for (ChartWindow* c : {battery, altitude, attitude})
            QCOMPARE(c->plot()->xAxis->range(), whole);

        w.menus().linkZoom->trigger();
        QVERIFY(!w.menus().linkZoom->isChecked());
        altitude->zoomByPercent(120);
        QCOMPARE(battery->plot()->xAxis->range(), whole);
        QSettings stored(h.settingsPath, QSettings::IniFormat);
        QCOMPARE(stored.value("ChartView/LinkZoom").toString(), QString("FALSE"));
    }

    // Each legend stands in the corner with the fewest points (every point counted here, in
    // its pixel), and leaves out the series of motors a hexacopter does not have; a drag
    // moves it and it stays there.
    void legendsStandOffTheData() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        const auto pointsIn = [](ChartWindow* c, const QRect& r) {
            int n = 0;
            for (int i = 0; i < c->seriesCount(); ++i) {
                QCPAxis* y = c->onRightAxis(i) ? c->plot()->yAxis2 : c->plot()->yAxis;
                const SeriesData& s = *c->series(i);
                for (size_t k = 0; k < s.size(); ++k)
                    n += r.contains(
                        QPointF(c->plot()->xAxis->coordToPixel(s.xAt(k)), y->coordToPixel(s.yAt(k)))
                            .toPoint());
            }
            return n;
        };
        for (ChartWindow* c : h.window->chartWindows()->windows()) {
            const QString name = c->windowTitle();
            // A tile of the test's small screen has less room than the legend needs.
            c->resize(900, 600);
            c->plot()->resize(900, 600);
            c->plot()->replot();
            const QRect legend = c->legendRect();
            const QRect area = c->plot()->axisRect()->insetLayout()->rect();
            QVERIFY2(area.adjusted(-1, -1, 1, 1).contains(legend), qPrintable(name));
            const int under = pointsIn(c, legend);
            // Its entries move with its frame.
            for (int i = 0; i < c->plot()->legend->itemCount(); ++i)
                if (QCPAbstractLegendItem* item = c->plot()->legend->item(i))
                    QVERIFY2(legend.contains(item->outerRect()), qPrintable(name));
            for (const QPoint corner :
                 {area.topLeft(), area.topRight() - QPoint(legend.width() - 1, 0),
                  area.bottomLeft() - QPoint(0, legend.height() - 1),
                  area.bottomRight() - QPoint(legend.width() - 1, legend.height() - 1)})
                QVERIFY2(under <= pointsIn(c, QRect(corner, legend.size())), qPrintable(name));
            int nonZero = 0;
            for (int i = 0; i < c->seriesCount(); ++i) {
                const SeriesData& s = *c->series(i);
                bool zero = !s.empty();
                for (size_t k = 0; k < s.size(); ++k) zero &= s.yAt(k) == 0;
                nonZero += !zero;
            }
            QVERIFY2(c->legendEntryCount() == nonZero, qPrintable(name));
        }
        // A line from the bottom left to the top right: at its first drawing the legend moves
        // to another corner, its entries with it.
        ChartWindow rising(nullptr);
        rising.resize(600, 400);
        rising.plot()->resize(600, 400);
        std::vector<int> rows;
        std::vector<double> ys;
        for (int r = 1; r <= 200; ++r) {
            rows.push_back(r);
            ys.push_back(r);
        }
        rising.addSeries({Series("Rising", rows, ys)}, true);
        const QRect first = rising.legendRect();
        QVERIFY(pointsIn(&rising, first) == 0);
        QVERIFY(first.contains(rising.plot()->legend->item(0)->outerRect()));

        ChartWindow* motors = ChartNamed(*h.window, "Motor currents");
        QVERIFY(motors);
        QCOMPARE(motors->legendEntryCount(), 6);
        QVERIFY(motors->seriesCount() > 6);
        ChartWindow* track = ChartNamed(*h.window, "Track");
        QVERIFY(track);
        QStringList names;
        for (int i = 0; i < track->seriesCount(); ++i) names << track->legendText(i);
        QCOMPARE(names, QStringList({"Track points", "Track line"}));

        // Dragged 40 px left and down, the legend stays there through a replot.
        ChartWindow* battery = ChartNamed(*h.window, "Battery");
        QCustomPlot* plot = battery->plot();
        const QRect before = battery->legendRect();
        const QPoint from = before.center(), to = from + QPoint(-40, 30);
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, plot->mapToGlobal(at), Qt::LeftButton, buttons, {});
            QApplication::sendEvent(plot, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        plot->replot();
        QVERIFY(std::abs(battery->legendRect().left() - (before.left() - 40)) <= 1);
        QVERIFY(std::abs(battery->legendRect().top() - (before.top() + 30)) <= 1);
        for (int i = 0; i < battery->seriesCount(); ++i)
            QVERIFY(plot->plottable(i)->visible());  // a drag is no click on an entry
    }

    // The menu's choice reaches every row-based chart, the user chart too, and is kept.
    void xAxisMenuChangesTheTickLabels() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        MainWindow& w = *h.window;
        w.menus().xAxisFlight->trigger();
        ChartWindow* user = w.addUserChart();
        emit user->columnPicker()->chosen(user->columnPicker()->shownColumns().first());
        QCOMPARE(user->seriesCount(), 1);
        for (ChartWindow* c : {ChartNamed(w, "Battery"), user})
            QVERIFY(c->plot()->xAxis->ticker().dynamicCast<TimeAxisTicker>());
        QVERIFY(!ChartNamed(w, "Track")->plot()->xAxis->ticker().dynamicCast<TimeAxisTicker>());
        QSettings stored(h.settingsPath, QSettings::IniFormat);
        QCOMPARE(stored.value("ChartView/XAxis").toString(), QString("flight"));

        // A log without times keeps point numbers and says so.
        QVERIFY(h.load(h.write("untimed.gpx", FlightGpx(20).toUtf8())));
        QVERIFY(!ChartNamed(w, "Battery")->plot()->xAxis->ticker().dynamicCast<TimeAxisTicker>());
        QVERIFY2(w.status()->noteText().contains("No readable times"),
                 qPrintable(w.status()->noteText()));
        w.menus().xAxisPoint->trigger();
        QCOMPARE(
            QSettings(h.settingsPath, QSettings::IniFormat).value("ChartView/XAxis").toString(),
            QString("point"));
        // The next start takes the stored choice; what it cannot read is the default.
        QSettings(h.settingsPath, QSettings::IniFormat).setValue("ChartView/XAxis", "Clock");
        WindowHarness next({}, false, h.settingsPath);
        next.start();
        QVERIFY(next.window->menus().xAxisClock->isChecked());
        QVERIFY(next.window->menus().linkZoom->isChecked());
        QSettings(h.settingsPath, QSettings::IniFormat).setValue("ChartView/XAxis", "hours");
        WindowHarness third({}, false, h.settingsPath);
        third.start();
        QVERIFY(third.window->menus().xAxisPoint->isChecked());
    }

    // A series whose values spread five times more or less than those on the left axis
    // goes to a right-hand axis: the battery's voltage (21,3 to 25,2 V) beside its current
    // (0,3 to 31,5 A), in its own chart and added to a user chart; the menu removes a series
    // and offers its column again.
    void secondAxisForSeriesOfAnotherSpread() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        ChartWindow* battery = ChartNamed(*h.window, "Battery");
        QVERIFY(battery);
        QCOMPARE(battery->seriesCount(), 2);
        QVERIFY(battery->onRightAxis(0));   // Voltage (V)
        QVERIFY(!battery->onRightAxis(1));  // Current (A)
        QVERIFY(battery->plot()->yAxis2->visible());
        QCOMPARE(battery->plot()->yAxis2->label(), QString("Voltage (V)"));
        // The voltage fills its axis: the sag is as tall as the chart.
        const QCPRange volts = battery->plot()->yAxis2->range();
        QVERIFY(volts.lower > 21 && volts.lower < 21.3 && volts.upper > 25.2 && volts.upper < 25.5);
        // Spreads of one order (motor currents, the attitude's angles) keep one axis.
        for (const char* name : {"Motor currents", "Attitude"}) {
            ChartWindow* c = ChartNamed(*h.window, name);
            QVERIFY2(c && !c->plot()->yAxis2->visible(), name);
        }

        ChartWindow* user = h.window->addUserChart();
        const auto add = [user](const QString& column) {
            if (!user->columnPicker()->shownColumns().contains(column)) return false;
            emit user->columnPicker()->chosen(column);
            return true;
        };
        QVERIFY(add("Voltage"));
        QVERIFY(add("Current"));
        QVERIFY(add("Capacity"));
        QCOMPARE(user->seriesCount(), 3);
        QVERIFY(!user->onRightAxis(0));
        QVERIFY(user->onRightAxis(1));  // 31,2 A of spread beside 3,9 V
        QVERIFY(user->onRightAxis(2));  // 16000 mAh
        QVERIFY(user->plot()->yAxis2->visible());

        const auto remove = [user](const QString& column) {
            for (QAction* a : user->contextMenu()->actions())
                if (a->text() == "Remove " + column) {
                    a->trigger();
                    return true;
                }
            return false;
        };
        QVERIFY(remove("Capacity"));
        QCOMPARE(user->seriesCount(), 2);
        QCOMPARE(user->plot()->yAxis2->label(), QString("Current"));
        QVERIFY(remove("Current"));
        QVERIFY(!user->plot()->yAxis2->visible());
        QVERIFY(user->columnPicker()->shownColumns().contains("Capacity"));
    }
};

TS_WINDOW_SUITE(ChartReading, ChartReadingTest)

#include "chartreading_test.moc"
