#include <qcustomplot.h>

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "../support/gpxlog.h"
#include "chartwindow.h"
#include "chartwindows.h"
#include "checkstyle.h"
#include "fileinfowindow.h"
#include "flightcheckdock.h"
#include "flightsection.h"
#include "formstestsupport.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainstatusbar.h"
#include "mapview.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

QString Demo() { return QStringLiteral(TS_SAMPLES "/demo-flight.gpx"); }

// A six-cell flight of a 5,000 mAh pack that the logger lost in the air: two points on the
// ground, then 18 at 20 m (the last at 60,5 m, 22,0 V), a point a second from 10:00:00, and
// the text cut inside the next point. Point 11 sags to 20,7 V (3,45 V a cell); the counter
// rises 250 mAh a point, to 4,750 mAh (95 %) at point 20.
QString CutInTheAir() {
    GpxLog gpx;
    gpx.metadata = {"<desc>FC 2.0</desc>",       "<extensions>", "<Battery>",    "<Cells>6</Cells>",
                    "<Capacity>5000</Capacity>", "</Battery>",   "</extensions>"};
    for (int i = 0; i < 21; ++i) {
        const bool air = i >= 2;
        std::string volts = air ? "23.4" : "25.2";
        if (i == 10) volts = "20.7";
        if (i == 19) volts = "22.0";
        char time[32];
        std::snprintf(time, sizeof time, "2026-05-14T10:00:%02dZ", i);
        gpx.point("48.0", "11." + std::to_string(100000 + i), {{"time", time}, {"sat", "10"}},
                  {{"Altimeter", i == 19 ? "60.5"
                                 : air   ? "20"
                                         : "0"},
                   {"Voltage", volts},
                   {"Current", air ? "20" : "0.5"},
                   {"Capacity", std::to_string(250 * i)}});
    }
    const std::string text = gpx.text();
    const size_t last = text.rfind("<trkpt");
    return QString::fromStdString(text.substr(0, text.find("<Voltage>", last)));
}

int TableColumn(MainWindow& w) {
    return LogTableModel::tableColumn(w.tableView()->currentIndex().column());
}

int ColumnNamed(MainWindow& w, const char* name) {
    return w.loadedLog().load.table.findColumn(name, 1);
}

const CheckResult& Result(MainWindow& w, const char* id) {
    for (const CheckResult& r : w.loadedLog().check->checks)
        if (r.id == id) return r;
    qWarning("no check %s", id);
    static const CheckResult none;
    return none;
}

// The first link of the verdict's lines whose text is `text`.
QString VerdictLink(FileInfoWindow* info, const QString& text) {
    const QRegularExpression link(
        QStringLiteral("<a href=\"([^\"]+)\">%1</a>").arg(QRegularExpression::escape(text)));
    return link.match(info->verdictLabel()->text()).captured(1);
}

}  // namespace

class FlightCheckWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // The Flight section of a log lost in the air says where it ends instead of a landing, the
    // flight time runs to its last point, and the battery reads per cell and against its
    // rating; each battery figure leads to its point in the Voltage column.
    void flightSectionOfALogEndingInTheAir() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("cut.gpx", CutInTheAir().toUtf8())));
        MainWindow& w = *h.window;
        w.showFileInfo();
        FlightSection* flight = w.infoWindow()->flightSection();
        const QString text = flight->toPlainText();
        QVERIFY2(!text.contains("landing"), qPrintable(text));
        // Take-off at point 3 (10:00:02), the last point 20 (10:00:19).
        QVERIFY2(text.contains("Flight time\n0:00:17, take-off at point 3, the log ends in the "
                               "air at 60,50 m above take-off, 22,00 V, point 20"),
                 qPrintable(text));
        QVERIFY2(text.contains("Lowest per cell\n3,45 V at point 11"), qPrintable(text));
        QVERIFY2(text.contains("Per cell at the end\n3,67 V at point 20"), qPrintable(text));
        QVERIFY2(text.contains("Pack used\n95 % of its rated capacity"), qPrintable(text));

        const int voltage = ColumnNamed(w, "Voltage");
        QVERIFY(ClickLink(flight, QStringLiteral("#row-11-%1").arg(voltage)));
        QCOMPARE(w.selectedRow(), 11);
        QCOMPARE(TableColumn(w), voltage);
    }

    // A log without a cell count or a rated capacity leaves out the lines it cannot tell, and
    // the figures of the summary lead to their columns too.
    void flightSectionLeavesOutWhatTheCheckCannotTell() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("plain.gpx", FlightGpx(30).toUtf8())));
        MainWindow& w = *h.window;
        const QString text = w.infoWindow()->flightSection()->toPlainText();
        QVERIFY2(!text.contains("Pack used") && !text.contains("per cell"), qPrintable(text));
        const FlightSummary& s = *w.loadedLog().summary;
        w.showFileInfo();
        const int current = ColumnNamed(w, "Current");
        QVERIFY(ClickLink(w.infoWindow()->flightSection(),
                          QStringLiteral("#row-%1-%2").arg(s.maxCurrent->row).arg(current)));
        QCOMPARE(w.selectedRow(), s.maxCurrent->row);
        QCOMPARE(TableColumn(w), current);
    }

    // The information window opens with the verdict in its colour and a line for each check
    // that warns or fails, failures first; each line's link shows the worst point's cell. The
    // status bar says the same verdict.
    void verdictInTheInformationWindowAndTheStatusBar() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        MainWindow& w = *h.window;
        FileInfoWindow* info = w.infoWindow();
        const QString html = info->verdictLabel()->text();
        QVERIFY(info->verdictLabel()->isVisibleTo(info));
        QVERIFY2(
            html.startsWith(QStringLiteral("<b style=\"font-size:large; color:%1\">Do not fly "
                                           "until checked</b>")
                                .arg(VerdictColour(CheckVerdict::Fail, info->palette()).name())),
            qPrintable(html));
        int fails = 0, warns = 0;
        for (const CheckResult& r : w.loadedLog().check->checks) {
            fails += r.verdict == CheckVerdict::Fail;
            warns += r.verdict == CheckVerdict::Warn;
        }
        QCOMPARE(html.count("<br>"), fails + warns);
        QVERIFY(html.indexOf(">fail</b>") < html.indexOf(">warn</b>"));
        QVERIFY(html.lastIndexOf(">fail</b>") < html.indexOf(">warn</b>"));
        QVERIFY2(html.contains("Satellites</a>: Lowest 3 satellites at point 2,797"),
                 qPrintable(html));
        QVERIFY(!html.contains(">pass</b>") && !html.contains(">none</b>"));

        const QString link = VerdictLink(info, "Satellites");
        emit info->verdictLabel()->linkActivated(link);
        QCOMPARE(w.selectedRow(), 2797);
        QCOMPARE(TableColumn(w), ColumnNamed(w, "sat"));
        const CheckResult& tilt = Result(w, "attitude.tilt");
        emit info->verdictLabel()->linkActivated(VerdictLink(info, "Greatest tilt"));
        QCOMPARE(w.selectedRow(), tilt.point);
        QCOMPARE(TableColumn(w), ColumnNamed(w, tilt.column.c_str()));

        QLabel* status = w.status()->verdictLabel();
        QCOMPARE(status->text(), QString("Do not fly until checked"));
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 VerdictColour(CheckVerdict::Fail, w.statusBar()->palette()));

        // A log where nothing is wrong: no lines, a green "Passed" in both places.
        QVERIFY(h.load(h.write("clean.gpx", FlightGpx(12).toUtf8())));
        QCOMPARE(status->text(), QString("Passed"));
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 VerdictColour(CheckVerdict::Pass, w.statusBar()->palette()));
        QVERIFY(info->verdictLabel()->text().contains(">Passed</b>"));
        QVERIFY(!info->verdictLabel()->text().contains("<br>"));

        // A failed load leaves the shown log's verdict.
        QVERIFY(!h.load(h.write("broken.gpx", "<gpx><trk")));
        QCOMPARE(status->text(), QString("Passed"));
    }

    // F9 shows every check with its verdict, finding and value; a click or Enter selects the
    // worst point in the column the check judged; it follows each load, and whether it shows
    // is kept for the next start.
    void dockListsEveryCheckAndSelectsItsCell() {
        WindowHarness h;
        h.start();
        MainWindow& w = *h.window;
        FlightCheckDock* dock = w.flightCheck();
        QVERIFY(!dock->isVisible());
        QVERIFY(h.load(Demo()));
        QTest::keyClick(&w, Qt::Key_F9);
        QVERIFY(dock->isVisible());
        QVERIFY(dock->toggleViewAction()->isChecked());

        FlightCheckModel* model = dock->model();
        QCOMPARE(model->rowCount(), int(CheckDefinitions().size()));
        int sats = -1, voltage = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->result(r).id == "gps.satellites") sats = r;
            if (model->result(r).id == "battery.landing_voltage") voltage = r;
        }
        QVERIFY(sats >= 0 && voltage >= 0);
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model->data(model->index(row, column), role);
        };
        QCOMPARE(cell(sats, FlightCheckModel::VerdictColumn).toString(), QString("fail"));
        QCOMPARE(cell(sats, FlightCheckModel::VerdictColumn, Qt::ForegroundRole).value<QColor>(),
                 VerdictColour(CheckVerdict::Fail));
        QCOMPARE(cell(sats, FlightCheckModel::TitleColumn).toString(), QString("Satellites"));
        QVERIFY(cell(sats, FlightCheckModel::FindingColumn)
                    .toString()
                    .startsWith("Lowest 3 satellites at point 2,797"));
        QCOMPARE(cell(sats, FlightCheckModel::ValueColumn).toString(), QString("3"));
        QCOMPARE(cell(voltage, FlightCheckModel::ValueColumn).toString(), QString("3,55 V"));
        QCOMPARE(cell(voltage, FlightCheckModel::VerdictColumn).toString(), QString("warn"));

        QTableView* view = dock->view();
        const QModelIndex satsRow = model->index(sats, FlightCheckModel::FindingColumn);
        view->scrollTo(satsRow);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(satsRow).center());
        QCOMPARE(w.selectedRow(), 2797);
        QCOMPARE(TableColumn(w), ColumnNamed(w, "sat"));
        view->setFocus();
        view->setCurrentIndex(model->index(voltage, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(w.selectedRow(), 2990);
        QCOMPARE(TableColumn(w), ColumnNamed(w, "Voltage"));

        // The next log's checks replace these; a failed load keeps them.
        QVERIFY(h.load(h.write("clean.gpx", FlightGpx(12).toUtf8())));
        QCOMPARE(model->rowCount(), int(CheckDefinitions().size()));
        QCOMPARE(model->result(0).verdict, CheckVerdict::None);  // no voltage in flight
        QVERIFY(!h.load(h.write("broken.gpx", "<gpx><trk")));
        QCOMPARE(model->rowCount(), int(CheckDefinitions().size()));

        const QString settings = h.settingsPath;
        h.window.reset();
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value("FlightCheck.Visible").toString(),
                 QString("TRUE"));
        WindowHarness next({}, false, settings);
        next.start();
        QVERIFY(next.window->flightCheck()->isVisible());
        next.window->flightCheck()->close();
        next.window.reset();
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value("FlightCheck.Visible").toString(),
                 QString("FALSE"));
    }

    // A chart that shows a column of a warning or a failure shades its stretch, in data
    // coordinates across the plot's height; one that shows none of them has no band.
    void chartsShadeTheStretchOfAConcern() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        MainWindow& w = *h.window;
        const CheckResult& landing = Result(w, "battery.landing_voltage");
        QCOMPARE(landing.verdict, CheckVerdict::Warn);
        const int voltage = ColumnNamed(w, "Voltage"), ele = ColumnNamed(w, "ele");
        const ChartWindow* battery = nullptr;
        const ChartWindow* gps = nullptr;
        for (const ChartWindow* c : w.chartWindows()->windows())
            for (int i = 0; i < c->seriesCount(); ++i) {
                if (c->series(i)->column == voltage) battery = c;
                if (c->series(i)->column == ele) gps = c;
            }
        QVERIFY(battery && gps && battery != gps);
        QVERIFY(gps->bandItems().empty());
        bool found = false;
        for (const QCPItemRect* band : battery->bandItems()) {
            if (band->topLeft->coords().x() != landing.first) continue;
            found = true;
            QCOMPARE(band->bottomRight->coords().x(), double(landing.last));
            QCOMPARE(band->topLeft->typeY(), QCPItemPosition::ptAxisRectRatio);
            QCOMPARE(band->topLeft->coords().y(), 0.0);
            QCOMPARE(band->bottomRight->coords().y(), 1.0);
            QCOMPARE(band->brush().color().rgb(),
                     VerdictColour(CheckVerdict::Warn, QPalette(Qt::white)).rgb());
            QVERIFY(band->brush().color().alpha() < 128);
        }
        QVERIFY(found);
    }

    // A click on a fault dot of the map shows the fault's own cell.
    void mapFaultDotShowsItsCell() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        MainWindow& w = *h.window;
        const ErrorLine fault = w.loadedLog().errorLines.walkOrder().back();
        emit w.mapView()->pointChosen(fault.row, fault.column);
        QCOMPARE(w.selectedRow(), fault.row);
        QCOMPARE(TableColumn(w), fault.column);
    }
};

TS_WINDOW_SUITE(FlightCheckWindow, FlightCheckWindowTest)

#include "flightcheck_test.moc"
