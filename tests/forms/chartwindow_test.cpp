#include "chartwindow.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "chartimage.h"
#include "chartwindows.h"
#include "columnpicker.h"
#include "formstestsupport.h"
#include "imagesizedialog.h"
#include "mainstatusbar.h"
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

QAction* MenuEntry(MainWindow& w, const QString& text) {
    for (QAction* a : w.menus().windows->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QAction* MenuItem(ChartWindow* c, const QString& text) {
    for (QAction* a : c->contextMenu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Large enough that the legend leaves room to click on data.
void Enlarge(ChartWindow* c) {
    c->resize(900, 700);
    c->plot()->resize(900, 700);
    c->plot()->replot();
}

QPoint PixelOf(ChartWindow* c, double x, double y) {
    return QPoint(qRound(c->plot()->xAxis->coordToPixel(x)),
                  qRound(c->plot()->yAxis->coordToPixel(y)));
}

void Wheel(ChartWindow* c, QPoint at, int delta) {
    QWheelEvent e(QPointF(at), QPointF(c->plot()->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c->plot(), &e);
}

// The values of a chart's series on one side within the x range, with the window's 3 % of
// room above and below: what a y axis fitted to the data in view shows.
QCPRange FittedY(ChartWindow* c, bool right) {
    const QCPRange keys = c->plot()->xAxis->range();
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i < c->seriesCount(); ++i) {
        if (c->onRightAxis(i) != right) continue;
        const SeriesData& s = *c->series(i);
        for (size_t k = 0; k < s.size(); ++k)
            if (keys.contains(s.xAt(k))) {
                lo = std::min(lo, s.yAt(k));
                hi = std::max(hi, s.yAt(k));
            }
    }
    if (hi <= lo) hi = lo + 1;
    return QCPRange(lo - (hi - lo) * 0.03, hi + (hi - lo) * 0.03);
}

bool Near(const QCPRange& a, const QCPRange& b) {
    const double tolerance = 1e-9 * std::max(1.0, b.size());
    return std::abs(a.lower - b.lower) < tolerance && std::abs(a.upper - b.upper) < tolerance;
}

struct LoadedHarness {
    LoadedHarness() : h() {
        h.start();
        path = h.write("flight.gpx", FlightGpx(30).toUtf8());
        ok = h.load(path);
    }
    WindowHarness h;
    QString path;
    bool ok = false;
};

}  // namespace

class ChartWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void defaultChartsOpenAndFollowTheSelectedRow() {
        LoadedHarness l;
        QVERIFY(l.ok);
        MainWindow& w = *l.h.window;
        ChartWindow* battery = ChartNamed(w, "Battery");
        QVERIFY(battery);
        QVERIFY(battery->isVisible());
        QCOMPARE(battery->seriesCount(), 2);
        QVERIFY(MenuEntry(w, "Battery"));
        // The cursor moves on its own layer: the data are not plotted again.
        QSignalSpy replots(battery->plot(), &QCustomPlot::afterReplot);
        w.SelectRow(12, -1);
        QCOMPARE(replots.count(), 0);
    }

    void clickSelectsTheRowAndWheelZooms() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* battery = ChartNamed(w, "Battery");
        QVERIFY(battery);
        Enlarge(battery);
        QCPAxis* x = battery->plot()->xAxis;
        x->setRange(0, 30);
        battery->plot()->yAxis->setRange(0, 40);
        battery->plot()->replot();
        QTest::mouseClick(battery->plot(), Qt::LeftButton, {}, PixelOf(battery, 11.7, 5));
        QCOMPARE(w.selectedRow(), 12);
        QCOMPARE(battery->rowAt(PixelOf(battery, -0.5, 5)), 1);

        battery->zoomByPercent(110);
        QCOMPARE(x->range().lower, 3.0);
        QCOMPARE(x->range().upper, 27.0);
        battery->zoomByPercent(90);
        QCOMPARE(x->range().lower, 0.6);
    }

    // Wheel up zooms in around the point under the mouse, down zooms out again. A chart over
    // rows scales x alone and fits its y axes to the values in view (a linked chart too); the
    // Track chart scales both axes.
    void wheelZoomsAroundTheMouse() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* linked = nullptr;
        for (ChartWindow* c : w.chartWindows()->windows())
            if (c->rowBased() && c->windowTitle() != "Battery") linked = c;
        QVERIFY(linked);
        for (const char* name : {"Battery", "Track"}) {
            ChartWindow* c = ChartNamed(w, name);
            QVERIFY2(c, name);
            Enlarge(c);
            c->resetZoom();
            QCPAxis* x = c->plot()->xAxis;
            QCPAxis* y = c->plot()->yAxis;
            const QCPRange x0 = x->range(), y0 = y->range();
            const QRect area = c->plot()->axisRect()->rect();
            const QPoint at(area.left() + area.width() / 4, area.top() + area.height() / 3);
            const double key = x->pixelToCoord(at.x()), value = y->pixelToCoord(at.y());

            Wheel(c, at, 240);  // two steps up
            QVERIFY2(std::abs(x->range().size() - x0.size() * 0.85 * 0.85) < 1e-9, name);
            QVERIFY2(std::abs(x->pixelToCoord(at.x()) - key) < 1e-9 * x0.size(), name);
            if (c->isXY()) {
                QVERIFY(std::abs(y->range().size() - y0.size() * 0.85 * 0.85) < 1e-9);
                QVERIFY(std::abs(y->pixelToCoord(at.y()) - value) < 1e-9 * y0.size());
            } else {
                QVERIFY(Near(y->range(), FittedY(c, false)));
                QVERIFY(Near(linked->plot()->xAxis->range(), x->range()));
                QVERIFY(Near(linked->plot()->yAxis->range(), FittedY(linked, false)));
            }
            Wheel(c, at, -240);
            QVERIFY2(Near(x->range(), x0), name);
        }
    }

    // Limits of the chart file stay when the wheel fits the y axis.
    void wheelKeepsTheChartFilesLimits() {
        ChartWindow w(nullptr);
        ChartData chart;
        chart.name = "Limits";
        chart.limits.yMin = 0;
        chart.limits.yMax = 100;
        w.applyChart(chart);
        SeriesData s;
        s.title = "Gas";
        for (int row = 1; row <= 50; ++row) s.add(row, row, row);
        w.addSeries({std::move(s)}, true);
        w.resize(600, 400);
        w.plot()->resize(600, 400);
        w.plot()->replot();
        w.zoomAround(0.2, w.plot()->axisRect()->rect().center());
        QVERIFY(w.plot()->xAxis->range().size() < 11);
        QCOMPARE(w.plot()->yAxis->range(), QCPRange(0, 100));
    }

    // A right-drag moves the view and keeps its size; a double-click, Home and the right-click
    // menu's "Reset zoom" bring back the whole data range.
    void rightDragPansOnlyAndResetRestoresTheData() {
        LoadedHarness l;
        ChartWindow* battery = ChartNamed(*l.h.window, "Battery");
        QVERIFY(battery);
        Enlarge(battery);
        QCustomPlot* plot = battery->plot();
        const QCPRange fullX = plot->xAxis->range(), fullY = plot->yAxis->range();
        const std::function<void()> resets[] = {
            [&] { QTest::keyClick(battery, Qt::Key_Home); },
            [&] { QTest::mouseDClick(plot, Qt::LeftButton, {}, PixelOf(battery, 10, 10)); },
            [&] {
                QAction* reset = nullptr;
                for (QAction* a : battery->contextMenu()->actions())
                    if (a->text() == "Reset zoom") reset = a;
                QVERIFY(reset);
                reset->trigger();
            },
        };
        for (int i = 0; i < 3; ++i) {
            const auto& reset = resets[i];
            plot->xAxis->setRange(5, 25);
            plot->yAxis->setRange(0, 40);
            plot->replot();
            const QPoint from = PixelOf(battery, 15, 20), to = from + QPoint(100, 40);
            const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
                QMouseEvent e(type, at, plot->mapToGlobal(at), Qt::RightButton, buttons, {});
                QApplication::sendEvent(plot, &e);
            };
            send(QEvent::MouseButtonPress, from, Qt::RightButton);
            for (int step = 1; step <= 4; ++step)
                send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::RightButton);
            send(QEvent::MouseButtonRelease, to, Qt::NoButton);
            QCOMPARE(plot->xAxis->range().size(), 20.0);
            QCOMPARE(plot->yAxis->range().size(), 40.0);
            QVERIFY(plot->xAxis->range().lower < 5);
            reset();
            QVERIFY2(plot->xAxis->range() == fullX,
                     qPrintable(QString("reset way %1: %2 %3")
                                    .arg(i)
                                    .arg(plot->xAxis->range().lower)
                                    .arg(plot->xAxis->range().upper)));
            QCOMPARE(plot->yAxis->range(), fullY);
        }
    }

    // Axis numbers are written as the table writes them, with a decimal comma.
    void axisNumbersHaveADecimalComma() {
        LoadedHarness l;
        ChartWindow* battery = ChartNamed(*l.h.window, "Battery");
        battery->plot()->yAxis->setRange(0, 1);
        battery->plot()->replot();
        const QVector<QString> labels = battery->plot()->yAxis->tickVectorLabels();
        QVERIFY(!labels.isEmpty());
        QVERIFY2(labels.contains("0,2") || labels.contains("0,5"),
                 qPrintable(QStringList(labels.begin(), labels.end()).join("|")));
        for (const QString& label : labels) QVERIFY(!label.contains('.'));
    }

    // A load that selects no row leaves every new chart without a cursor, whatever row the log
    // before had selected.
    void chartsOfALoadWithoutSelectionHaveNoCursor() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        w.SelectRow(12, -1);
        w.menus().autoJumpToErrorLine->setChecked(false);
        QVERIFY(l.h.load(l.path));
        QCOMPARE(w.selectedRow(), -1);
        QVERIFY(!w.chartWindows()->windows().empty());
        for (ChartWindow* c : w.chartWindows()->windows())
            QVERIFY2(c->cursorRow() == -1, qPrintable(c->windowTitle()));
    }

    void xyChartClickSelectsThePointsOwnRow() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* track = ChartNamed(w, "Track");
        QVERIFY(track);
        QVERIFY(track->isXY());
        Enlarge(track);
        const SeriesData* points = track->series(0);
        QCOMPARE(points->size(), size_t(30));
        const size_t i = 20;
        QTest::mouseClick(track->plot(), Qt::LeftButton, {},
                          PixelOf(track, points->xAt(i), points->yAt(i)));
        QCOMPARE(w.selectedRow(), points->rowAt(i));
    }

    // Axis titles say what the axes hold; a row axis follows the x axis mode, and shows point
    // numbers for a log without times.
    void axisTitlesFollowTheXAxisMode() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(TS_FIXTURES "/small-flight.gpx"));
        MainWindow& w = *h.window;
        QCPAxis* x = ChartNamed(w, "Battery")->plot()->xAxis;
        QCOMPARE(ChartNamed(w, "Battery")->plot()->yAxis->label(), QString("Battery"));
        QCOMPARE(x->label(), QString("Point"));
        QCOMPARE(ChartNamed(w, "Track")->plot()->xAxis->label(), QString("Lon"));
        QCOMPARE(ChartNamed(w, "Track")->plot()->yAxis->label(), QString("Lat"));
        w.menus().xAxisFlight->trigger();
        QCOMPARE(x->label(), QString("Flight time"));
        QCOMPARE(ChartNamed(w, "Track")->plot()->xAxis->label(), QString("Lon"));
        w.menus().xAxisClock->trigger();
        QCOMPARE(x->label(), QString("Time of day"));
        QVERIFY(h.load(h.write("untimed.gpx", FlightGpx(30).toUtf8())));
        QCOMPARE(ChartNamed(w, "Battery")->plot()->xAxis->label(), QString("Point"));
    }

    // "Save image..." asks for a size (1600 x 900 at the screen's scale at first), offers the
    // three formats and writes the chart at that size in the format the name asks for, with the
    // chart's name and the log's name and date above it: PNG pixels, SVG and PDF with the
    // chart's texts as text.
    void saveImageWritesPngSvgAndPdf() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(30).toUtf8())));
        ChartWindow* battery = ChartNamed(*h.window, "Battery");
        QVERIFY(battery);
        QCOMPARE(battery->logText(), QString("timed.gpx, 2026-05-14"));
        QStringList items;
        for (QAction* a : battery->contextMenu()->actions()) items << a->text();
        QCOMPARE(items.mid(items.size() - 3),
                 QStringList({"Save image...", "Copy image", "Reset zoom"}));
        const QSize window = battery->plot()->size();
        for (const char* name : {"battery.png", "battery.svg", "battery.PDF"}) {
            h.dialogs->saveAnswer = h.dir.filePath(name);
            h.dialogs->events.clear();
            MenuItem(battery, "Save image...")->trigger();
            QCOMPARE(h.dialogs->events, QStringList({QString("size|1600x900|window %1x%2|%3")
                                                         .arg(window.width())
                                                         .arg(window.height())
                                                         .arg(battery->plot()->devicePixelRatioF()),
                                                     "save|" + ChartImageFilters()}));
            QCOMPARE(h.dialogs->lastDirectory, QString("Battery.png"));
        }
        // The window keeps its own size; the image has the chosen one.
        QCOMPARE(battery->plot()->size(), window);
        const QImage png(h.dir.filePath("battery.png"), "PNG");
        QCOMPARE(png.size(), QSize(1600, 900));

        QXmlStreamReader svg(ReadAll(h.dir.filePath("battery.svg")));
        QString texts, viewBox;
        while (!svg.atEnd()) {
            svg.readNext();
            if (svg.isStartElement() && svg.name() == QLatin1String("svg"))
                viewBox = svg.attributes().value("viewBox").toString();
            if (svg.isCharacters()) texts += svg.text().toString() + "|";
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        QCOMPARE(viewBox, QString("0 0 1600 900"));
        for (const char* text :
             {"|Voltage (V)|", "|Battery|", "|Point|", "|10|", "|timed.gpx, 2026-05-14|"})
            QVERIFY2(texts.contains(text), qPrintable(texts));

        const QByteArray pdf = ReadAll(h.dir.filePath("battery.PDF"));
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QVERIFY(h.dialogs->events.filter("critical").isEmpty());

        // The heading is drawn in black above the plot, where the chart alone has only its
        // background (its plot starts 14 pixels down); at scale 2 each pixel is two.
        const auto darkRowsAtTop = [](const QImage& image) {
            int rows = 0;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 60) {
                        ++rows;
                        break;
                    }
            return rows;
        };
        QVERIFY(darkRowsAtTop(png) > 5);
        QCOMPARE(darkRowsAtTop(ChartPicture(battery->plot(), 1600, 900)), 0);
        h.dialogs->imageSize = ImageSizeChoice{QSize(800, 450), 2};
        h.dialogs->saveAnswer = h.dir.filePath("double.png");
        MenuItem(battery, "Save image...")->trigger();
        QCOMPARE(QImage(h.dir.filePath("double.png"), "PNG").size(), QSize(1600, 900));

        // Cancelling the size asks for no file.
        h.dialogs->imageSize.reset();
        h.dialogs->events.clear();
        MenuItem(battery, "Save image...")->trigger();
        QCOMPARE(h.dialogs->events.size(), 1);
        QVERIFY(h.dialogs->events[0].startsWith("size|"));
    }

    // The size dialog starts at the suggested size and takes the window's at a click.
    void imageSizeDialogOffersTheWindowsSize() {
        ImageSizeDialog dialog(nullptr, QSize(1600, 900), QSize(448, 341), 1.5);
        QCOMPARE(dialog.choice().size, QSize(1600, 900));
        QCOMPARE(dialog.choice().scale, 1.5);
        QVERIFY(dialog.windowSizeButton()->text().contains("448"));
        dialog.windowSizeButton()->click();
        QCOMPARE(dialog.choice().size, QSize(448, 341));
        dialog.widthBox()->setValue(20);
        QCOMPARE(dialog.choice().size.width(), ImageSizeDialog::kMinSide);
    }

    // A name of another type and a file that cannot be written give an error box naming the
    // file, and leave nothing behind.
    void saveImageRefusalsWriteNothing() {
        LoadedHarness l;
        ChartWindow* battery = ChartNamed(*l.h.window, "Battery");
        QVERIFY(battery);
        for (const char* name : {"battery.bmp", "battery", "no/such/folder/battery.png"}) {
            const QString path = l.h.dir.filePath(name);
            l.h.dialogs->saveAnswer = path;
            l.h.dialogs->events.clear();
            MenuItem(battery, "Save image...")->trigger();
            QCOMPARE(l.h.dialogs->events.size(), 3);
            QVERIFY2(l.h.dialogs->events.last().startsWith("critical|ERROR|" + path),
                     qPrintable(l.h.dialogs->events.last()));
            QVERIFY(!QFile::exists(path));
        }
        const QStringList left = QDir(l.h.dir.path()).entryList({"battery*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join("|")));
    }

    // "Copy image" puts the chart as drawn, at its size on the screen, on the clipboard.
    void copyImagePutsTheChartOnTheClipboard() {
        LoadedHarness l;
        ChartWindow* battery = ChartNamed(*l.h.window, "Battery");
        QVERIFY(battery);
        QApplication::clipboard()->clear();
        MenuItem(battery, "Copy image")->trigger();
        const QImage image = QApplication::clipboard()->image();
        QCOMPARE(image.size(), battery->plot()->size());
        // The series' colours are there, not only the background.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
        QVERIFY(colours.count(QColor(31, 119, 180).rgb()) &&
                colours.count(QColor(214, 39, 40).rgb()));
    }

    void closingHidesAndTheWindowsMenuBringsBack() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* battery = ChartNamed(w, "Battery");
        battery->close();
        QVERIFY(!battery->isVisible());
        QCOMPARE(battery->seriesCount(), 2);
        MenuEntry(w, "Battery")->trigger();
        QVERIFY(battery->isVisible());

        w.HideAllCharts();
        for (ChartWindow* c : w.chartWindows()->windows()) QVERIFY(!c->isVisible());
        w.ShowAllCharts();
        for (ChartWindow* c : w.chartWindows()->windows()) QVERIFY(c->isVisible());
    }

    // A reload stores each window as the user left it on screen: one on screen comes back on
    // screen at its place, one the user closed comes back hidden.
    void placementIsStoredPerNameAndRestoredAsLeft() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* battery = ChartNamed(w, "Battery");
        const QRect moved(100, 120, 400, 300);
        battery->setGeometry(moved);
        ChartNamed(w, "Altitude GPS")->close();
        QVERIFY(l.h.load(l.path));
        {
            QSettings s(l.h.settingsPath, QSettings::IniFormat);
            QCOMPARE(s.value("Charts/Battery/Version").toInt(), 1);
            QCOMPARE(s.value("Charts/Battery/WindowState").toString(), QString("Normal"));
            QCOMPARE(s.value("Charts/Altitude_GPS/Version").toInt(), 1);
            QCOMPARE(s.value("Charts/Altitude_GPS/WindowState").toString(), QString("Minimized"));
        }
        battery = ChartNamed(w, "Battery");
        QVERIFY(battery->isVisible());
        QCOMPARE(battery->geometry(), moved);
        QVERIFY(!ChartNamed(w, "Altitude GPS")->isVisible());
        QCOMPARE(w.menus().windows->actions().size(), 6 + int(w.chartWindows()->windows().size()));
    }

    // Minimized together with the main window, the charts come back with it; one the user
    // minimized alone is hidden, as closing it would.
    void chartsComeBackWithTheirOwner() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* battery = ChartNamed(w, "Battery");
        ChartWindow* flags = ChartNamed(w, "Altitude GPS");
        QVERIFY(battery && flags);
        w.setWindowState(Qt::WindowMinimized);
        for (ChartWindow* c : w.chartWindows()->windows()) c->setWindowState(Qt::WindowMinimized);
        QTest::qWait(300);
        w.setWindowState(Qt::WindowNoState);
        for (ChartWindow* c : w.chartWindows()->windows()) {
            QVERIFY2(c->isVisible() && !c->isMinimized(), qPrintable(c->windowTitle()));
            QCOMPARE(c->placement().state, StoredPlacement::State::Normal);
        }
        flags->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!flags->isVisible());
        QCOMPARE(flags->placement().state, StoredPlacement::State::Minimized);
        QVERIFY(battery->isVisible());
    }

    // Tiling lays the open charts out below the main window's frame without overlaps.
    void tileChartsFillsTheRoomBelowTheMainWindow() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartNamed(w, "Altitude GPS")->close();
        w.tileCharts();
        const QRect main = w.frameGeometry();
        std::vector<QRect> frames;
        for (ChartWindow* c : w.chartWindows()->windows())
            if (c->isVisible()) frames.push_back(c->frameGeometry());
        QVERIFY(frames.size() >= 2);
        for (size_t i = 0; i < frames.size(); ++i) {
            QVERIFY(!frames[i].intersects(main));
            for (size_t j = i + 1; j < frames.size(); ++j)
                QVERIFY(!frames[i].intersects(frames[j]));
        }
    }

    // A chart stored far off screen opens where new charts go, and that place is stored.
    void chartPlacementOutOfReachIsNotRestored() {
        QTemporaryDir dir;
        const QString settings = dir.filePath("s.ini");
        {
            QSettings raw(settings, QSettings::IniFormat);
            raw.setValue("Charts/Battery/Version", 1);
            raw.setValue("Charts/Battery/WindowState", "Normal");
            raw.setValue("Charts/Battery/Left", 50000);
            raw.setValue("Charts/Battery/Top", 100);
            raw.setValue("Charts/Battery/Width", 400);
            raw.setValue("Charts/Battery/Height", 300);
        }
        WindowHarness h({}, false, settings);
        h.start();
        const QString path = h.write("flight.gpx", FlightGpx(30).toUtf8());
        QVERIFY(h.load(path));
        ChartWindow* battery = ChartNamed(*h.window, "Battery");
        QVERIFY(battery->isVisible());
        QVERIFY2(PlacementFits(battery->frameGeometry(), AvailableScreenAreas()),
                 qPrintable(QString("%1,%2").arg(battery->x()).arg(battery->y())));
        const QRect placed = battery->frameGeometry();
        QVERIFY(h.load(path));  // stores every chart
        QSettings raw(settings, QSettings::IniFormat);
        QCOMPARE(raw.value("Charts/Battery/Left").toInt(), placed.x());
    }

    // "Add user chart" opens beside the main window, over none of the table, and says how to
    // fill it; the right-click offers the numeric columns in a list to search, each once: a
    // click or Enter adds one, and the hint goes.
    void userChartTakesColumnsOneByOne() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        ChartWindow* user = w.addUserChart();
        QCOMPARE(user->windowTitle(), QString("User chart"));
        QCOMPARE(user->frameGeometry().size(), QSize(500, 400));
        QVERIFY(!user->frameGeometry().intersects(w.frameGeometry()));
        QVERIFY(!MenuEntry(w, "User chart"));
        QVERIFY(user->hint()->isVisible());
        QCOMPARE(user->hint()->text(), QString("Right-click to add a column"));

        ColumnPicker* picker = user->columnPicker();
        QVERIFY(user->contextMenu()->actions().size() > 3);
        const QStringList offered = picker->shownColumns();
        QVERIFY2(offered.contains("Voltage") && offered.contains("Lat"),
                 qPrintable(offered.join("|")));
        QVERIFY(!offered.contains("time"));  // not a number
        QTest::keyClicks(picker->searchBox(), "VOLT");
        QCOMPARE(picker->shownColumns(), QStringList{"Voltage"});
        QTest::keyClick(picker->searchBox(), Qt::Key_Return);
        QCOMPARE(user->seriesCount(), 1);
        QCOMPARE(user->series(0)->size(), size_t(30));
        QVERIFY(!user->hint()->isVisible());
        user->contextMenu();
        QVERIFY(picker->searchBox()->text().isEmpty());
        QCOMPARE(picker->shownColumns().size(), offered.size() - 1);
        QVERIFY(!picker->shownColumns().contains("Voltage"));
        QTest::keyClicks(picker->searchBox(), "no such column");
        QVERIFY(picker->shownColumns().isEmpty());
        QTest::keyClick(picker->searchBox(), Qt::Key_Return);  // nothing left to add
        QCOMPARE(user->seriesCount(), 1);
        picker->searchBox()->clear();
        QListWidgetItem* current = picker->list()->findItems("Current", Qt::MatchExactly).value(0);
        QVERIFY(current);
        picker->list()->itemClicked(current);
        QCOMPARE(user->seriesCount(), 2);

        // Before any log, a user chart offers nothing.
        WindowHarness empty;
        empty.window->show();
        ChartWindow* none = empty.window->addUserChart();
        QVERIFY(none->columnPicker()->shownColumns().isEmpty());
        QCOMPARE(none->contextMenu()->actions().size(), 3);
    }

    void chartFileMenuAddsChartsToTheOpenOnes() {
        LoadedHarness l;
        MainWindow& w = *l.h.window;
        QMenu* files = w.menus().selectChartFiles;
        QVERIFY(files->menuAction()->isVisible());
        QStringList names;
        for (QAction* a : files->actions()) names << a->text();
        // Only a file spelled exactly "Charts.ini" stays out of the menu.
        QVERIFY(names.contains("CHARTS.INI"));
        QVERIFY2(names.contains("ChartNavigation.ini"), qPrintable(names.join("|")));
        const size_t before = w.chartWindows()->windows().size();
        QSignalSpy built(&w, &MainWindow::chartsBuilt);
        files->actions().at(names.indexOf("ChartNavigation.ini"))->trigger();
        QVERIFY(built.wait(5000));
        QVERIFY(w.chartWindows()->windows().size() > before);
        QVERIFY(MenuEntry(w, "Waypoint events"));
        QVERIFY(MenuEntry(w, "Battery"));
    }

    // A file past the limits builds what it may and says in the status bar what it left out.
    void chartFilePastTheLimitsSaysWhatItLeftOut() {
        LoadedHarness l;
        QVERIFY(l.ok);
        MainWindow& w = *l.h.window;
        QByteArray ini;
        for (int c = 1; c <= 66; ++c)
            ini += "[Chart" + QByteArray::number(c) + "]\nSeries1Ident=Voltage\n";
        QSignalSpy built(&w, &MainWindow::chartsBuilt);
        w.LoadChartFile(l.h.write("ChartMany.ini", ini));
        QVERIFY(built.wait(5000));
        QCOMPARE(w.status()->noteText(),
                 QString("ChartMany.ini: only the first 64 charts and 128 series are read; left "
                         "out: Chart65 to Chart66"));
    }
};

TS_WINDOW_SUITE(ChartWindow, ChartWindowTest)

#include "chartwindow_test.moc"
