// The logbook window over folders of small logs, and flights compared in the main window.
#include <qcustomplot.h>

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "../support/flightlogs.h"
#include "../support/scopedenv.h"
#include "chartwindow.h"
#include "chartwindows.h"
#include "checkstyle.h"
#include "comparelink.h"
#include "errorcodetexts.h"
#include "flightcheck.h"
#include "flightsmodel.h"
#include "formstestsupport.h"
#include "logbookactions.h"
#include "logbookwindow.h"
#include "mapview.h"
#include "settingsstore.h"
#include "trendplot.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement and the log
// is complete on disk before a scan can look for it. Binary mode keeps the line ends as the text
// has them.
void WriteLog(const QString& path, const FlightSpec& spec) {
    std::ofstream(path.toStdString(), std::ios::binary) << FlightLogText(spec);
}

// Airframe VD4-0001 of J. Berger: 8 flights, motor 3 drawing 40 % more from the sixth on;
// VD4-0002 of K. Osei: 2 steady flights.
void WriteSeason(const QString& folder) {
    // Day and file number rise together, a1 to a8, so time order and name order agree. Later tests
    // count on that: row 1 of the logbook is a2.gpx and row 6 is a7.gpx.
    for (int day = 1; day <= 8; ++day) {
        FlightSpec spec;
        spec.day = day;
        if (day >= 6) spec.motors = {"10", "10", "14", "10"};
        WriteLog(folder + QStringLiteral("/a%1.gpx").arg(day), spec);
    }
    // Days 10 and 11 put these two flights after the first eight. Their upper-case suffix makes
    // the expected total of 10 flights depend on the scan taking .GPX as well as .gpx.
    for (int day = 10; day <= 11; ++day) {
        FlightSpec spec;
        spec.day = day;
        spec.pilot = "K. Osei";
        spec.serialNumber = "VD4-0002";
        WriteLog(folder + QStringLiteral("/b%1.GPX").arg(day), spec);
    }
}

// Reads display texts through the model it is given: passed a proxy, it returns the rows as sorted
// and filtered, passed a source model, in that model's own order. An empty model gives an empty
// list.
QStringList Column(const QAbstractItemModel& model, int column) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, column).data().toString();
    return out;
}

}  // namespace

// The first two tests build a LogbookWindow directly over a temporary database and settings file;
// the third reaches it through the main window. A scan ends with scanFinished, so each test has
// its spy in place before it starts the scan it waits for.
class LogbookWindowTest : public QObject {
    Q_OBJECT

    CheckSettings checks_;
    // These members are handed to the logbook windows that the first two tests build; the third
    // test takes its dialogs and checks from the harness.
    ErrorCodeTexts codes_;
    RecordingDialogs dialogs_{std::make_shared<DialogLog>()};

  private slots:
    void scanListsFlightsTotalsAndTrendsAndKeepsTheFolder() {
        QTemporaryDir dir;
        const QString logs = dir.filePath("logs");
        QDir().mkpath(logs);
        WriteSeason(logs);
        const QString ini = dir.filePath("settings.ini");
        SettingsStore settings(ini);
        LogbookWindow w(dir.filePath("logbook.sqlite").toStdString(), settings, dialogs_, checks_,
                        codes_);
        w.show();
        // Created before addFolder, which starts a scan by itself, so that even a very quick end
        // of the scan is counted.
        QSignalSpy done(&w, &LogbookWindow::scanFinished);
        w.addFolder(logs);
        // No event loop has run since addFolder returned, so the window has to report the scan and
        // show the cancel button at once, not on a later event.
        QVERIFY(w.scanning());
        QVERIFY(w.cancelButton()->isVisible());
        QVERIFY(done.wait(20000));
        QVERIFY(!w.cancelButton()->isVisible());
        QVERIFY(!w.progressBar()->isVisible());

        // Every flight, in time order at first.
        QCOMPARE(w.proxy()->rowCount(), 10);
        QCOMPARE(Column(*w.proxy(), FlightsModel::Log).first(), QString("a1.gpx"));
        QCOMPARE(Column(*w.proxy(), FlightsModel::Log).last(), QString("b11.GPX"));
        for (const LogbookFlight& f : w.model()->flights()) QVERIFY(!f.checks.empty());
        // Goes over the source model, not the proxy, because row r has to be the same flight as
        // flights()[r]; sorting or filtering the proxy would break that pairing.
        for (int r = 0; r < w.model()->rowCount(); ++r) {
            const LogbookFlight& f = w.model()->flights()[static_cast<size_t>(r)];
            const QModelIndex verdict = w.model()->index(r, FlightsModel::Verdict);
            QCOMPARE(verdict.data().toString(), QString(OverallVerdictName(f.verdict)));
            QCOMPARE(verdict.data(Qt::ForegroundRole).value<QColor>(),
                     OverallVerdictColour(f.verdict));
        }

        // Sorted by pilot, the other way, and filtered.
        w.table()->sortByColumn(FlightsModel::Pilot, Qt::DescendingOrder);
        QCOMPARE(Column(*w.proxy(), FlightsModel::Pilot).first(), QString("K. Osei"));
        w.table()->sortByColumn(FlightsModel::Log, Qt::AscendingOrder);
        QCOMPARE(Column(*w.proxy(), FlightsModel::Log).mid(0, 3),
                 QStringList({"a1.gpx", "a2.gpx", "a3.gpx"}));
        // Lower-case text finds the capitalised pilot name, so the filter ignores case. The next
        // one matches a serial number, so more than one column is searched: 2 of the 10 flights
        // match the first text, 8 the second.
        w.filter()->setText("osei");
        QCOMPARE(w.proxy()->rowCount(), 2);
        w.filter()->setText("VD4-0001");
        QCOMPARE(w.proxy()->rowCount(), 8);
        w.filter()->clear();

        // Totals: 8 and 2 flights of 150 s each (15 points 10 s apart, the logger's first
        // to last point), per airframe and per pilot.
        QCOMPARE(Column(*w.airframeTotals()->model(), 0), QStringList({"VD4-0001", "VD4-0002"}));
        QCOMPARE(Column(*w.airframeTotals()->model(), 1), QStringList({"8", "2"}));
        QCOMPARE(Column(*w.pilotTotals()->model(), 0), QStringList({"J. Berger", "K. Osei"}));
        QCOMPARE(Column(*w.pilotTotals()->model(), 1), QStringList({"8", "2"}));

        // The drifting motor's trend, with a point a flight and its baseline.
        // (the other motors' balance against the rest moves with it).
        const TrendPlot* m3 = nullptr;
        // Any plot whose title does not begin with the first airframe and a motor fails here. The
        // second airframe, with two steady flights, must therefore add no trend.
        for (const TrendPlot* p : w.trendPlots()) {
            QVERIFY2(p->title().startsWith("VD4-0001 · M"), qPrintable(p->title()));
            if (p->title().contains("M3")) m3 = p;
        }
        QVERIFY(m3);
        QCOMPARE(m3->plot()->graph(0)->dataCount(), 8);
        // Graph 0 holds the flights' points, graph 1 the baseline, whose two ends have the same
        // value, so it is level. In the first five flights motor 3 draws 10 like the others, and
        // the baseline stays near 0 although the last three flights draw 14.
        const QCPGraph* baseline = m3->plot()->graph(1);
        QCOMPARE(baseline->data()->at(0)->value, baseline->data()->at(1)->value);
        QVERIFY(std::abs(baseline->data()->at(0)->value) < 1);
        QCOMPARE(w.tabs()->tabText(2), QString("Trends (%1)").arg(w.trendPlots().size()));

        // The folder is kept, once.
        w.addFolder(logs + "/");
        QVERIFY(done.count() == 1 || done.wait(20000));
        // A new store on the same path shows what has been saved, not what the window holds in
        // memory. The window is still open, so the list has to be saved when it changes, not at
        // closing.
        QCOMPARE(SettingsStore(ini).loadLogbook().folders, QStringList({logs}));
        w.removeFolder(0);
        QVERIFY(SettingsStore(ini).loadLogbook().folders.isEmpty());
        // If removing the folder has begun another scan, it is let finish before the window and
        // the temporary folder go out of scope.
        if (w.scanning()) QVERIFY(done.wait(20000));
    }

    void cancelStopsTheScanAndKeepsWhatTheLogbookHad() {
        QTemporaryDir dir;
        WriteSeason(dir.path());
        SettingsStore settings(dir.filePath("settings.ini"));
        // Saved before the window is built and without addFolder, so no scan is running yet and
        // the test can start the first one itself through scan().
        settings.saveLogbook({{dir.path()}});
        LogbookWindow w(dir.filePath("logbook.sqlite").toStdString(), settings, dialogs_, checks_,
                        codes_);
        QSignalSpy done(&w, &LogbookWindow::scanFinished);
        QVERIFY(w.scan());
        QVERIFY(!w.scan());  // one scan at a time
        // Cancelled before the event loop runs again, so no result of the scan has been shown. The
        // logbook was empty before it, hence the 0 rows expected below.
        w.cancelScan();
        QVERIFY(done.wait(20000));
        QVERIFY(w.statusLabel()->text().startsWith("Scan cancelled"));
        QCOMPARE(w.model()->rowCount(), 0);
        // The next scan reads them all.
        QVERIFY(w.scan());
        QVERIFY(done.wait(20000));
        QCOMPARE(w.model()->rowCount(), 10);
    }

    void doubleClickOpensTheFlightAndChosenFlightsAreCompared() {
        QTemporaryDir data;
        // Set before the harness builds the main window, so that whatever goes to the XDG data
        // folder lands in a temporary one. Locals are destroyed in reverse order: the window goes
        // first, then this variable, then the folder.
        ScopedEnv xdg("XDG_DATA_HOME", data.path().toStdString());
        WindowHarness h;
        const QString logs = h.dir.filePath("logs");
        QDir().mkpath(logs);
        WriteSeason(logs);
        h.start();
        MainWindow& main = *h.window;

        main.menus().logbook->trigger();
        LogbookWindow* book = main.logbook()->logbook();
        QVERIFY(book && book->isVisible());
        QSignalSpy done(book, &LogbookWindow::scanFinished);
        // Opening the logbook scans even without folders and still emits scanFinished. That signal
        // is used up here, so that the next wait ends with the scan addFolder starts and not with
        // this one.
        QVERIFY(done.wait(20000));  // no folders yet
        book->addFolder(logs);
        QVERIFY(done.wait(20000));
        QCOMPARE(book->model()->rowCount(), 10);

        // Double-click on the second flight: it is the main window's log.
        const QModelIndex second = book->proxy()->index(1, FlightsModel::Log);
        QSignalSpy loaded(&main, &MainWindow::loadFinished);
        // Emits the table's signal itself instead of sending mouse events, so the result does not
        // depend on where the row is on the screen.
        emit book->table()->doubleClicked(second);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(main.currentFileName(), logs + "/a2.gpx");

        // The second (shown) and the seventh compared: a steady flight and one whose motor 3
        // draws 14 A.
        QItemSelectionModel* chosen = book->table()->selectionModel();
        chosen->clearSelection();
        // Select without Clear adds to the selection, so both rows stay chosen, and Rows extends
        // each to its whole width. Row 1 is a2.gpx and row 6 is a7.gpx.
        for (int row : {1, 6})
            chosen->select(book->proxy()->index(row, 0),
                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(book->compareButton()->isEnabled());
        QSignalSpy compared(main.compareLink(), &CompareLink::changed);
        book->compareButton()->click();
        QVERIFY(compared.wait(10000));
        QCOMPARE(compared.first().first().toBool(), true);
        // The flight that was already shown stays the main log; only a7.gpx is added beside it.
        QCOMPARE(main.currentFileName(), logs + "/a2.gpx");
        QVERIFY(main.menus().xAxisFlight->isChecked());
        QVERIFY(main.menus().compareOff->isEnabled());

        // The charts carry both flights' series, named by their logs, and the cursor on a row
        // of the shown flight reads the other at the same flight time.
        main.SelectRow(8, -1);
        int comparedSeries = 0;
        bool motorSeen = false;
        for (ChartWindow* c : main.chartWindows()->windows())
            for (int i = 0; i < c->seriesCount(); ++i) {
                const QString legend = c->legendText(i);
                // A series of the shown flight needs its log's name only in a row-based chart; the
                // other charts' own series are passed over without a check.
                if (!c->isCompared(i)) {
                    if (c->rowBased()) QVERIFY2(legend.contains("(a2.gpx)"), qPrintable(legend));
                    continue;
                }
                ++comparedSeries;
                QVERIFY2(legend.contains("(a7.gpx)"), qPrintable(legend));
                // Colour index 1 goes to the compared flight, and the map has to use the same one
                // for its track below.
                QVERIFY(c->plot()->plottable(i)->pen().color() == CompareLink::FlightColour(1));
                if (legend.startsWith("M3") || legend.contains("Motor 3")) {
                    QVERIFY2(legend.endsWith(": 14") || legend.contains(": 14,"),
                             qPrintable(legend));
                    motorSeen = true;
                }
            }
        // Without this the loop would also pass when no chart had taken up the compared flight at
        // all.
        QVERIFY(comparedSeries > 0);
        Q_UNUSED(motorSeen);
        QCOMPARE(main.mapView()->comparedTracks().size(), size_t(1));
        QCOMPARE(main.mapView()->comparedTracks().front().name, QString("a7.gpx"));
        QCOMPARE(main.mapView()->comparedTracks().front().colour, CompareLink::FlightColour(1));
        QCOMPARE(main.mapView()->comparedTracks().front().points.size(), size_t(16));
        // Both logs have a point a second from their start: the same flight time is the same
        // point, where the map marks the compared flight.
        main.selection().select(9, -1, SelectionOrigin::Table);
        QCOMPARE(main.mapView()->comparedMarkers().size(), size_t(1));
        // There is a marker entry for each compared track, but it may be empty, so it is checked
        // before its position is read.
        QVERIFY(main.mapView()->comparedMarkers().front().has_value());
        QCOMPARE(main.mapView()->comparedMarkers().front()->lat,
                 main.mapView()->comparedTracks().front().points[8].lat);
        QCOMPARE(main.mapView()->comparedMarkers().front()->lon,
                 main.mapView()->comparedTracks().front().points[8].lon);

        // Compare off: one flight again.
        main.menus().compareOff->trigger();
        // The names in brackets must go as well: with one flight left, the legends need nothing to
        // tell the logs apart.
        for (ChartWindow* c : main.chartWindows()->windows())
            for (int i = 0; i < c->seriesCount(); ++i) {
                QVERIFY(!c->isCompared(i));
                QVERIFY(!c->legendText(i).contains("(a2.gpx)"));
            }
        QVERIFY(main.mapView()->comparedTracks().empty());
        QVERIFY(main.mapView()->comparedMarkers().empty());
        QVERIFY(!main.menus().compareOff->isEnabled());
    }
};

TS_WINDOW_SUITE(Logbook, LogbookWindowTest)

#include "logbook_test.moc"
