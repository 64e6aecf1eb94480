/*
 * Runs the real main window through whole user actions: opening, failing, cancelling, rebuilding
 * charts, walking errors, saving and restarting. Tests that need a window build their own
 * WindowHarness, start it, and load logs that they write into its folder or take from the fixtures
 * and samples. The harness's load() runs an open to its end and returns whether it succeeded,
 * while LoadGpxFile only starts one, so that a test can act in the middle. Dialogs are not shown
 * but recorded as text events, which also give the order of the steps; tests clear them just
 * before the action they look at. For opens that must change nothing, a Shown snapshot is taken
 * before and compared after.
 */
#include "mainwindow.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include "../support/maketable.h"
#include "chartwindows.h"
#include "fileinfowindow.h"
#include "flightcheckdock.h"
#include "formstestsupport.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mapview.h"
#include "tablelink.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

// The bare title stands for no log. A running load adds ": " and the path, and a finished one adds
// the firmware in angle brackets after that.
const QString kTitle = QString::fromLatin1(MainWindow::kTitle);

QString Fixture(const char* name) { return QString(TS_FIXTURES) + "/" + name; }

// Separators become "-", so one list comparison checks the items, their order and where the groups
// divide.
QStringList WindowsMenuTexts(const MainWindow& w) {
    QStringList out;
    for (QAction* a : w.menus().windows->actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// What a failed or cancelled open must leave as it was.
struct Shown {
    QString title, file, firmware, info;
    int rows = 0, selected = 0;
    QStringList windowsMenu, cells;
    size_t errorLines = 0, charts = 0;
    // Compares member by member, so a field added to the struct takes part without further code,
    // provided shown() fills it in; left at its default it would be equal in any two snapshots.
    bool operator==(const Shown&) const = default;
};
// Collects what the user sees from title, info window, table, menu and charts. It only reads, so
// it can be called before and after an action without affecting the result.
Shown shown(const MainWindow& w) {
    Shown s;
    s.title = w.windowTitle();
    s.file = w.currentFileName();
    s.firmware = w.infoWindow()->firmwareText();
    s.info = w.infoWindow()->informationText();
    s.rows = w.tableModel()->rowCount();
    s.selected = w.selectedRow();
    s.windowsMenu = WindowsMenuTexts(w);
    // Samples every seventh row of model column 2 to keep the snapshot small: for 120 points, rows
    // 0, 7 and so on to 119, which makes 18 cells. A different log of the same length would still
    // show here.
    for (int r = 0; r < w.tableModel()->rowCount(); r += 7)
        s.cells << w.tableModel()->index(r, 2).data().toString();
    s.errorLines = w.loadedLog().errorLines.size();
    s.charts = w.chartWindows()->windows().size();
    return s;
}

}  // namespace

void DoubleClickCell(QTableWidget* table, int row, int column);

// Each private slot is a test of its own. The window and its files live in the slot's harness, so
// the order of the tests does not matter.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // A column counts as empty when every point reads as 0, in any written form (the table
    // stores a decimal comma).
    void allZeroColumns() {
        const LogTable t = makeTable(
            {"Zero", "Decimals", "Once", "Text", "Blank"},
            {{"0", "0,00", "0", "0", ""}, {"0", "0,0", "0,5", "x", ""}, {"0", "-0", "0", "0", ""}});
        // "0,00", "0,0" and "-0" all read as 0, so the first two columns are empty. One 0,5 or one
        // x is enough to keep a column, and blank cells are not zeros, so Blank is kept too.
        const bool expected[] = {true, true, false, false, false};
        for (int c = 0; c < 5; ++c)  // table column 0 holds the point numbers
            QVERIFY2(AllZeroColumn(t, c + 1) == expected[c], std::string(t.cell(c + 1, 0)).c_str());
        // With no points there is nothing that reads as 0, so the answer is no; a plain "all of
        // them" over an empty range would say yes.
        QVERIFY(!AllZeroColumn(makeTable({"Header"}, {}), 1));
    }

    // "Hide empty columns" is off at first; on, the table hides the motors a hexacopter
    // lacks and keeps the rest, also for the next log and the next start.
    void hideEmptyColumnsInTheTable() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        MainWindow& w = *h.window;
        // Returns 1 for hidden, 0 for shown and -1 for a name the table does not have, so a
        // misspelt or missing column cannot pass as a shown one.
        const auto hidden = [](MainWindow& m, const QString& name) {
            for (int c = 0; c < m.tableModel()->columnCount(); ++c)
                if (m.tableModel()->headerData(c, Qt::Horizontal).toString() == name)
                    return m.tableView()->isColumnHidden(c) ? 1 : 0;
            return -1;
        };
        QVERIFY(!w.menus().hideEmptyColumns->isChecked());
        QCOMPARE(hidden(w, "M7_Current"), 0);
        w.menus().hideEmptyColumns->trigger();
        const int columns = w.tableModel()->columnCount();
        for (const char* name : {"M7_Current", "M12_Current", "BL7_Temp"})
            QVERIFY2(hidden(w, name) == 1, name);
        for (const char* name : {"M1_Current", "M6_Current", "Voltage"})
            QVERIFY2(hidden(w, name) == 0, name);
        // Hiding happens in the view only. The model keeps its columns, so column numbers used
        // elsewhere still point at the same data.
        QCOMPARE(w.tableModel()->columnCount(), columns);
        // Read from the file while the window is still open: the choice is stored when it is made,
        // as the text TRUE, and not only at closing.
        QCOMPARE(QSettings(h.settingsPath, QSettings::IniFormat)
                     .value("HideEmptyColumns.Checked")
                     .toString(),
                 QString("TRUE"));
        w.close();

        // Uses the settings file of the first harness, which stays in scope, so the file is still
        // there for the second start.
        WindowHarness next({}, false, h.settingsPath);
        next.start();
        QVERIFY(next.window->menus().hideEmptyColumns->isChecked());
        QVERIFY(next.load(QStringLiteral(TS_SAMPLES "/demo-flight.gpx")));
        QCOMPARE(hidden(*next.window, "M7_Current"), 1);
        // Switching it off has to bring the column back in the log already shown, without another
        // load.
        next.window->menus().hideEmptyColumns->trigger();
        QCOMPARE(hidden(*next.window, "M7_Current"), 0);
    }

    void menusStartAsDesigned() {
        // The harness is not started here, so these are the states the window has from its
        // construction, before any load.
        WindowHarness h;
        const MainMenus& m = h.window->menus();
        QCOMPARE(h.window->windowTitle(), kTitle);
        QVERIFY(!m.openInEditor->isEnabled());
        QVERIFY(!m.openInGoogleEarth->isEnabled());
        QVERIFY(m.parseData->isChecked() && m.autoJumpToErrorLine->isChecked());
        QVERIFY(!m.extrudeAltitude->isChecked() && !m.useRawGpsAltitude->isChecked());
        QCOMPARE(m.prev->shortcut(), QKeySequence(Qt::Key_P));
        QCOMPARE(m.next->shortcut(), QKeySequence(Qt::Key_N));
        // Compares the complete list: without charts the menu has only these two items, with no
        // chart commands and no separator.
        QCOMPARE(m.windows->actions(),
                 (QList<QAction*>{m.faultList, h.window->flightCheck()->toggleViewAction()}));
        QCOMPARE(m.faultList->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(h.window->flightCheck()->toggleViewAction()->shortcut(), QKeySequence(Qt::Key_F9));
        QVERIFY(!m.faultList->isChecked());
        // Asks whether the bar would be visible if the window were. Plain isVisible() is false for
        // any child of a window not yet shown and would prove nothing.
        QVERIFY(!h.window->progressBar()->isVisibleTo(h.window.get()));
    }

    // The GUI stages after the worker: charts, map, statistics, then cursor and bar, title,
    // the jump to the first error, and the checksum verdict last.
    void loadRunsItsStagesInOrder() {
        WindowHarness h({}, /*checksumTest=*/true);
        h.start();
        // A flight of 30 points with error code 3 at point 7 and code 5 at point 20. The jump goes
        // to the first, hence "select 7" in the expected events.
        const QString path = h.write("bad.gpx", FlightGpx(30, {{7, 3}, {20, 5}}, true).toUtf8());
        h.dialogs->events.clear();
        QVERIFY(h.load(path));
        const QStringList expected = {
            "charts rows=30 waiting=1 bar=1 info=???",
            "map rows=30 waiting=1 bar=1 info=???",
            "select 7",
            "critical|ERROR|FILE CHECKSUM ERROR !!!",
        };
        QCOMPARE(h.dialogs->events, expected);
    }

    void loadShowsTheFileEverywhere() {
        WindowHarness h({}, true);
        h.start();
        const QString path = h.write("bad.gpx", FlightGpx(30, {{7, 3}, {20, 5}}, true).toUtf8());
        h.load(path);
        MainWindow& w = *h.window;
        QCOMPARE(w.windowTitle(), kTitle + ": " + path + "  <TEST FW 1.0>");
        // Override cursors are stacked, so a null here means that each one set during the load has
        // been taken back.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(!w.progressBar()->isVisible());
        QVERIFY(w.menus().openInEditor->isEnabled());
        QVERIFY(w.menus().useRawGpsAltitude->isEnabled());  // the file has ele_raw
        // A verdict of either kind puts an icon on the File menu. This file's is bad, and the icon
        // is still expected.
        QVERIFY(!w.menus().file->icon().isNull());
        // The fixed items, then the charts the shipped default file builds from these columns.
        QCOMPARE(WindowsMenuTexts(w).mid(0, 6),
                 (QStringList{"Show all Charts...", "Hide all Charts...", "Tile charts",
                              "Fault list", "Flight check", "-"}));
        // Chart items follow the separator. Only one is looked for by name, with the whole menu as
        // the message if it is missing.
        QVERIFY2(WindowsMenuTexts(w).contains("Battery"),
                 qPrintable(WindowsMenuTexts(w).join("|")));
        QCOMPARE(w.infoWindow()->firmwareText(), QString("TEST FW 1.0"));
        const QString info = w.infoWindow()->informationText();
        // The two errors are the ones at points 7 and 20 that the log was written with.
        QVERIFY2(info.contains("\n\n2 errors found !\nAll: "), qPrintable(info));
        QCOMPARE(w.infoWindow()->statisticsTable()->item(1, 0)->text(), QString("Voltage"));
        QVERIFY(w.tableModel()->rowFailedChecksum(1));
        QCOMPARE(w.currentFileName(), path);
    }

    // A logger gone wrong: a first point of 200,000 values more. The window shows it like any
    // log, its columns at their start widths.
    void wideLogOpensLikeAnyOther() {
        WindowHarness h;
        h.start();
        QString text = TimedFlightGpx(30);
        QString wide;
        for (int i = 0; i < 200000; ++i) wide += "<w>" + QString::number(i % 10) + "</w>";
        // Replacing zero characters inserts the text before the first closing tag, so only the
        // first point gets the extra values and the other 29 lack them.
        text.replace(text.indexOf("</extensions>"), 0, wide);
        QVERIFY(h.load(h.write("wide.gpx", text.toUtf8())));
        const LogTableModel& model = *h.window->tableModel();
        const LogTableView& view = *h.window->tableView();
        QCOMPARE(model.rowCount(), 30);
        QVERIFY2(model.columnCount() > 200000, qPrintable(QString::number(model.columnCount())));
        // One more column follows the inserted ones, so the last "w" is the last but one of the
        // model.
        const int last = model.columnCount() - 2;
        QCOMPARE(model.headerData(last, Qt::Horizontal).toString(), QString("w"));
        // The values are i % 10, and the last i is 199999, which gives 9. The second point has no
        // such element, so its cell is empty and not a copy of the first.
        QCOMPARE(model.index(0, last).data().toString(), QString("9"));
        QCOMPARE(model.index(1, last).data().toString(), QString());
        QCOMPARE(view.columnWidth(0), int(LogTableView::kDefaultWidth));
        // The first and a very late column check both start widths: near the left edge the default
        // one, further on the grown one.
        QCOMPARE(view.columnWidth(last), int(LogTableView::kGrownWidth));
        QCOMPARE(h.window->windowTitle(),
                 kTitle + ": " + h.dir.filePath("wide.gpx") + "  <TEST FW 1.0>");
    }

    // A good checksum shows only in the File menu's icon. A file without checksum lines gets no
    // icon, and it must not be reported as a failure either.
    void checksumGoodOrAbsent_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("icon");
        QTest::newRow("good") << "checksum-good.gpx" << true;
        QTest::newRow("no checksum lines") << "checksum-none.gpx" << false;
    }
    void checksumGoodOrAbsent() {
        QFETCH(QString, fixture);
        QFETCH(bool, icon);
        WindowHarness h({}, true);
        h.start();
        QVERIFY(h.load(Fixture(qPrintable(fixture))));
        // Looks through all events, so a box at any stage of the load would be found, not only one
        // at its end.
        for (const QString& e : h.dialogs->events)
            QVERIFY2(!e.startsWith("critical") && !e.startsWith("message"), qPrintable(e));
        QCOMPARE(!h.window->menus().file->icon().isNull(), icon);
    }

    void failedOpensKeepTheShownLog() {
        WindowHarness h;
        h.start();
        // 20,000 points keep the worker busy long enough for the key press or the click below to
        // arrive while the load is still running.
        const QString big = h.write("big.gpx", FlightGpx(20000, {{5, 1}, {900, 3}}).toUtf8());
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(120, {{5, 1}, {12, 2}}).toUtf8())));
        MainWindow& w = *h.window;
        // The jump to the first error has moved the selection to row 5, so the snapshot also shows
        // whether a failed open resets it.
        QCOMPARE(w.selectedRow(), 5);
        const Shown before = shown(w);
        // Makes sure there are charts to lose; with none, keeping them would be no test.
        QVERIFY(before.charts > 0);
        QVERIFY(w.menus().openInEditor->isEnabled());

        h.dialogs->events.clear();
        // Cut off inside a tag, so the reader fails after the open has begun. One message is
        // expected, and the shown log has to be untouched.
        QVERIFY(!h.load(h.write("broken.gpx", "<?xml version=\"1.0\"?><gpx><trk><trkseg><x")));
        QCOMPARE(h.dialogs->events.size(), 1);
        QVERIFY(h.dialogs->events[0].startsWith("critical|ERROR|"));
        QCOMPARE(shown(w), before);

        h.dialogs->events.clear();
        QVERIFY(!h.load(h.dir.filePath("gone.gpx")));
        // A missing file has a fixed text of its own, while the broken one above is only held to
        // its title, since its text depends on the parser.
        QCOMPARE(h.dialogs->events, QStringList{"critical|ERROR|GPX-File not found !"});
        QCOMPARE(shown(w), before);
        QVERIFY(w.menus().openInEditor->isEnabled());

        // Escape, and the Cancel button beside the bar: no message, nothing changed.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        for (bool escape : {true, false}) {
            h.dialogs->events.clear();
            // A new spy in each round, made before the load starts, so first() is the signal of
            // this round's load.
            QSignalSpy finished(&w, &MainWindow::loadFinished);
            // Returns while the worker is still reading. The title already names the new file, so
            // cancelling has to put back the old title as well, which the snapshot comparison
            // checks.
            w.LoadGpxFile(big);
            QVERIFY(w.cancelButton()->isVisible());
            QCOMPARE(w.windowTitle(), kTitle + ": " + big);
            if (escape)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
            QVERIFY(finished.wait(10000));
            // The argument of loadFinished says whether the log was taken over; a cancelled load
            // reports false, in the same way as a failed one, but without a dialog.
            QCOMPARE(finished.first().first().toBool(), false);
            QVERIFY(h.dialogs->events.isEmpty());
            QCOMPARE(shown(w), before);
            QVERIFY(!w.cancelButton()->isVisible());
            QVERIFY(!w.progressBar()->isVisible());
            QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        }
        // Escape outside a load does nothing; the next load goes through.
        QTest::keyClick(&w, Qt::Key_Escape);
        // The same file that was cancelled twice now loads completely, so nothing of the cancelled
        // runs stands in its way.
        QVERIFY(h.load(big));
        QCOMPARE(w.tableModel()->rowCount(), 20000);
    }

    // Cancelled while its charts are built: the new log is dropped, the old charts stay.
    void cancelWhileChartsAreBuiltKeepsTheShownLog() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(120, {{5, 1}}).toUtf8())));
        MainWindow& w = *h.window;
        const Shown before = shown(w);
        bool sawProgress = false;
        // The connection belongs to this object and ends with it. As the guard is destroyed before
        // sawProgress and the harness, the lambda cannot run on locals that are gone.
        QObject guard;
        connect(w.progressBar(), &QProgressBar::valueChanged, &guard, [&](int value) {
            // The bar starts again from 0 when the worker is done and the charts begin.
            if (value > 0) sawProgress = true;
            // A return to 0 counts only after some progress and while the load still runs. The 0
            // at the very start and a reset after the end are thus not taken for the start of the
            // charts.
            if (value == 0 && sawProgress && w.loading()) w.cancelLoad();
        });
        h.dialogs->events.clear();
        QVERIFY(!h.load(h.write("big.gpx", FlightGpx(20000, {{7, 1}}).toUtf8())));
        // The bar has moved, so the worker's part was under way before the cancel; an open that
        // failed at once would not get this far.
        QVERIFY(sawProgress);
        QVERIFY(h.dialogs->events.filter("critical").isEmpty());
        QCOMPARE(shown(w), before);
    }

    // A second open while one runs is refused; closing the window cancels the load silently.
    void closingTheWindowCancelsItsLoad() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Fixture("small-flight.gpx")));
        MainWindow& w = *h.window;
        const Shown before = shown(w);
        const QString big = h.write("big.gpx", FlightGpx(20000).toUtf8());
        h.dialogs->events.clear();
        QSignalSpy finished(&w, &MainWindow::loadFinished);
        w.LoadGpxFile(big);
        // Ignored, not queued: the title stays with the first file, and only one loadFinished is
        // expected in the end.
        w.LoadGpxFile(Fixture("checksum-good.gpx"));
        QCOMPARE(w.windowTitle(), kTitle + ": " + big);
        w.close();
        QVERIFY(finished.wait(10000));
        // Gives a second signal or a late dialog time to arrive, so that the count of 1 below
        // means something.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(h.dialogs->events.isEmpty());
        // The window object still exists after close(), so it can be checked that the cancelled
        // load left the earlier log and its charts in place.
        QCOMPARE(shown(w), before);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // Charts built again for the shown log: the default file's replace the open windows, a
    // chart file adds its own; the log stays and no load is reported.
    void chartRebuildsKeepTheShownLog() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(120, {{5, 1}}).toUtf8())));
        MainWindow& w = *h.window;
        const Shown before = shown(w);
        QVERIFY(before.charts > 0);
        QSignalSpy built(&w, &MainWindow::chartsBuilt);
        QSignalSpy finished(&w, &MainWindow::loadFinished);
        // Returns before the charts are built. Until chartsBuilt the window counts as loading, and
        // open and save are disabled so that neither can run into the rebuild.
        w.ReloadCharts();
        QVERIFY(w.loading());
        QVERIFY(!w.menus().openGpx->isEnabled() && !w.menus().saveCsv->isEnabled());
        QVERIFY(built.wait(5000));
        // The snapshot includes the number of charts and the Windows menu, so equality means that
        // the new windows took the place of the old ones and were not added to them.
        QCOMPARE(shown(w), before);
        QVERIFY(!w.loading());
        QVERIFY(w.menus().openGpx->isEnabled() && w.menus().saveCsv->isEnabled());
        QVERIFY(!w.progressBar()->isVisible());

        w.LoadDefaultCharts();
        QVERIFY(built.wait(5000));
        // This call adds its charts to the open ones. With the default file for both, the number
        // doubles, for example from 5 windows to 10.
        QCOMPARE(w.chartWindows()->windows().size(), 2 * before.charts);
        // Rebuilding charts is not a load, so code waiting for loadFinished must not be woken by
        // it.
        QVERIFY(finished.isEmpty());
        QVERIFY(h.load(h.write("f.gpx", FlightGpx(60).toUtf8())));  // a load replaces them all
        QCOMPARE(w.chartWindows()->windows().size(), before.charts);
    }

    void firstFailedLoadEndsInTheEmptyTable() {
        WindowHarness h;
        h.start();
        const QString missing = h.dir.filePath("gone.gpx");
        // With no earlier log to fall back on, a failed load has to leave the window as if nothing
        // had been opened: bare title, no file name, and the items that need a file disabled.
        QVERIFY(!h.load(missing));
        MainWindow& w = *h.window;
        QCOMPARE(w.tableModel()->rowCount(), 0);
        QCOMPARE(w.tableModel()->columnCount(), 9);  // 10 table columns, 0 is the header
        QVERIFY(!w.menus().openInEditor->isEnabled());
        QVERIFY(!w.menus().extrudeAltitude->isEnabled());
        QVERIFY(w.currentFileName().isEmpty());
        QCOMPARE(w.windowTitle(), kTitle);
        // A folder is a missing file, too.
        h.dialogs->events.clear();
        QVERIFY(!h.load(h.dir.path()));
        QCOMPARE(h.dialogs->events, QStringList{"critical|ERROR|GPX-File not found !"});
    }

    // Started on a missing file, Google Earth waits for a log, and is there after each load.
    void googleEarthComesWithEveryLoadedLog() {
        // The temporary folder is deleted at the end of this expression, so the path is sure to
        // lead nowhere when the window starts on it.
        WindowHarness h({QTemporaryDir().filePath("gone.gpx")});
        h.start();
        const QAction* earth = h.window->menus().openInGoogleEarth;
        QVERIFY(!earth->isEnabled());
        QVERIFY(h.load(Fixture("small-flight.gpx")));
        QVERIFY(earth->isEnabled());
        QVERIFY(!h.load(h.dir.filePath("gone.gpx")));  // the shown log stays, and so does the item
        QVERIFY(earth->isEnabled());
    }

    // A settings file that is a link to a device: said once at the start, the link left alone.
    void settingsFileThatIsNoRegularFileIsReportedOnce() {
        QTemporaryDir dir;
        const QString device = DeviceNode(dir);
        // An empty path means that no device node could be had, and the test stops here instead of
        // linking to nothing.
        QVERIFY(!device.isEmpty());
        const QString settings = dir.filePath("s.ini");
        QVERIFY(QFile::link(device, settings));
        {
            // The block ends the window's life before the link is examined, so whatever is written
            // at closing or destruction has already happened.
            WindowHarness h({}, false, settings);
            h.start();
            const QStringList warnings = h.dialogs->events.filter("warning|");
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().startsWith("warning|WARNING|The settings file " + settings +
                                                 " is not a regular file."),
                     qPrintable(warnings.first()));
            // The unusable settings file must not keep logs from opening.
            QVERIFY(h.load(Fixture("small-flight.gpx")));
            h.window->close();
        }
        // Writing settings by replacing the file would leave a regular file in the link's place,
        // and the target would then be empty.
        QCOMPARE(QFile::symLinkTarget(settings), device);
    }

    // Placements out of reach, from another screen setup or edited by hand: the main window and
    // the map start where they do the first time.
    void placementsOutOfReachAreNotRestored() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QTemporaryDir dir;
        const QString settings = dir.filePath("s.ini");
        {
            // The inner block destroys this object, which writes the values to the file before a
            // harness reads it.
            QSettings raw(settings, QSettings::IniFormat);
            raw.setValue("Version", 1);
            raw.setValue("GMaps/Version", 1);
            // A 1-pixel corner of the main window, and a map far larger than any screen.
            for (const auto& [prefix, r] :
                 {std::pair{QString(), QRect(area.right(), area.bottom(), 640, 380)},
                  std::pair{QString("GMaps/"), QRect(-50000, -50000, 100000, 100000)}}) {
                raw.setValue(prefix + "Left", r.x());
                raw.setValue(prefix + "Top", r.y());
                raw.setValue(prefix + "Width", r.width());
                raw.setValue(prefix + "Height", r.height());
            }
        }
        // Started without stored placements to supply the expected geometry, which depends on the
        // screen the test runs on and cannot be written down as numbers.
        WindowHarness first;
        first.start();
        WindowHarness h({}, false, settings);
        h.start();
        QCOMPARE(h.window->geometry(), first.window->geometry());
        QCOMPARE(h.window->mapView()->size(), QSize(MapView::kClientWidth, MapView::kClientHeight));
    }

    // A log cut short opens with its complete points; a warning, not an error, says where it
    // ends, after the table is shown and the jump has run. A point without an element is said
    // in the same box, before it.
    void cutShortLogOpensWithAWarning() {
        WindowHarness h({}, true);
        h.start();
        // Forty points with code 1 at point 3 and code 2 at point 35. The first gives the jump,
        // the second marks the place where the log is cut.
        QByteArray full = FlightGpx(40, {{3, 1}, {35, 2}}, true).toUtf8();
        const int current = full.indexOf("<Current>", full.indexOf("lat=\"48.0007\""));
        // Takes out the element with its line, from the tag up to and including the line end. The
        // point at latitude 48.0007 is point 7, the one the warning has to name.
        full.remove(current, full.indexOf('\n', current) + 1 - current);
        // The first <trkpt after code 2 begins point 36, and the cut is 20 characters into that
        // tag. So 35 points are complete, and the end is reported at column 21.
        const int cut = full.indexOf("<trkpt", full.indexOf("<ErrorCode>2")) + 20;
        // The zero bytes are like the unwritten tail of a file whose logger lost power. They must
        // not move the reported place, which is where the text stops.
        const QString path = h.write("cut.gpx", full.left(cut) + QByteArray(500, '\0'));
        h.dialogs->events.clear();
        QVERIFY(h.load(path));
        MainWindow& w = *h.window;
        QCOMPARE(w.tableModel()->rowCount(), 35);
        // The line number is worked out from the text: the line ends before the cut, plus 1
        // because lines count from 1.
        const QString line = QString(
                                 "The log ends early at line %1, column 21; 35 complete "
                                 "points were read.")
                                 .arg(full.left(cut).count('\n') + 1);
        QCOMPARE(h.dialogs->events.filter("|ERROR|"), QStringList{});
        const QString placed =
            "Point 7 lacks elements of the first point; its values were placed by name.";
        // Drops the first two events, which are the building of charts and map. What is left shows
        // the order: first the jump to row 3, then one box with both warnings.
        QCOMPARE(h.dialogs->events.mid(2),
                 (QStringList{"select 3", "warning|WARNING|" + placed + "\n" + line}));
        QVERIFY(w.infoWindow()->informationText().contains(placed));
        QVERIFY(w.infoWindow()->informationText().contains(line));
        QCOMPARE(w.windowTitle(), kTitle + ": " + path + "  <TEST FW 1.0>");
        QVERIFY(w.menus().file->icon().isNull());  // no file checksum verdict
    }

    void brokenFileReportsItsErrorAndStaysUsable() {
        WindowHarness h;
        h.start();
        h.dialogs->events.clear();
        const QString path =
            h.write("broken.gpx", "<?xml version=\"1.0\"?><gpx><trk><trkseg><trkpt");
        QVERIFY(!h.load(path));
        // One box only, with the parser's own message; the not-found text would send the user
        // looking for a file that is there.
        QCOMPARE(h.dialogs->events.size(), 1);
        QVERIFY(h.dialogs->events[0].startsWith("critical|ERROR|"));
        QVERIFY(!h.dialogs->events[0].contains("GPX-File not found"));
        // A failure in the middle of the work has to undo what the start of the load set: wait
        // cursor, progress bar and disabled open item. The good file at the end shows that the
        // window can go on.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(!h.window->progressBar()->isVisible());
        QVERIFY(h.window->menus().openGpx->isEnabled());
        QVERIFY(h.load(Fixture("small-flight.gpx")));
    }

    void nextAndPrevWalkTheErrors() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(120, {{5, 1}, {12, 2}, {100, 3}}).toUtf8())));
        MainWindow& w = *h.window;
        QCOMPARE(w.selectedRow(), 5);  // the jump after the load
        // Looks the column up in the table and converts the view's column to a table column before
        // comparing, as the view does not count the column of point numbers.
        const int errorColumn = w.loadedLog().load.table.findColumn("ErrorCode");
        QCOMPARE(LogTableModel::tableColumn(w.tableView()->currentIndex().column()), errorColumn);

        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Starting from row 5, N goes to 12 and then 100 and stays there; P goes back to 12 and 5
        // and stays there. The walk stops at both ends and does not wrap round.
        const std::pair<Qt::Key, int> steps[] = {{Qt::Key_N, 12},  {Qt::Key_N, 100},
                                                 {Qt::Key_N, 100}, {Qt::Key_P, 12},
                                                 {Qt::Key_P, 5},   {Qt::Key_P, 5}};
        for (const auto& [key, row] : steps) {
            QTest::keyClick(&w, key);
            QCOMPARE(w.selectedRow(), row);
        }
    }

    void fewRowsOrNoAutoJumpLeaveTheSelection() {
        WindowHarness h;
        h.start();
        // Point 2 has an error, but with 8 points the log is too short for the jump. Asking for
        // the next error does not move the selection either, so it stays at -1, no row.
        QVERIFY(h.load(h.write("short.gpx", FlightGpx(8, {{2, 1}}).toUtf8())));
        QCOMPARE(h.window->selectedRow(), -1);
        h.window->selectNextError();
        QCOMPARE(h.window->selectedRow(), -1);

        // Here the log is longer and only the menu item is off. It is read at the next load, so it
        // has to be unticked before that.
        h.window->menus().autoJumpToErrorLine->setChecked(false);
        QVERIFY(h.load(h.write("long.gpx", FlightGpx(20, {{4, 1}}).toUtf8())));
        QCOMPARE(h.window->selectedRow(), -1);
    }

    void headerClicksKeepTheCurrentColumn() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("e.gpx", FlightGpx(40, {{5, 1}}).toUtf8())));
        MainWindow& w = *h.window;
        const int column = w.tableView()->currentIndex().column();
        QHeaderView* rows = w.tableView()->verticalHeader();
        // Sections count from 0, so section 2 is point 3. The 5 pixels keep the click inside the
        // row and off its upper edge.
        const QPoint p(rows->width() / 2, rows->sectionViewportPosition(2) + 5);  // point 3
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(w.selectedRow(), 3);
        QCOMPARE(w.tableView()->currentIndex().column(), column);

        QHeaderView* names = w.tableView()->horizontalHeader();
        const QModelIndex current = w.tableView()->currentIndex();
        QTest::mouseClick(names->viewport(), Qt::LeftButton, {},
                          QPoint(names->sectionViewportPosition(1) + 5, names->height() / 2));
        // A click on a column name must not choose that column: the current cell stays as the row
        // header click left it.
        QCOMPARE(w.tableView()->currentIndex(), current);
        QCOMPARE(w.selectedRow(), 3);

        // The table's row count includes the header: 41 for 40 points, with 40 as the last valid
        // row. Row 41 is therefore the first one past the end, and the call must be ignored.
        w.SelectRow(w.loadedLog().load.table.rowCount(), -1);  // past the end: no change
        QCOMPARE(w.selectedRow(), 3);
    }

    void infoWindowDoubleClickSelectsTheRow() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Fixture("small-flight.gpx")));  // lowest voltage in row 2
        QTableWidget* stats = h.window->infoWindow()->statisticsTable();
        h.window->showFileInfo();
        // The cell has a place to click only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(h.window->infoWindow()));
        // Row 1 of the statistics is the voltage and column 1 its lowest value, so the
        // double-click has to lead to the point where that value was read.
        DoubleClickCell(stats, 1, 1);
        QCOMPARE(h.window->selectedRow(), 2);
    }

    void saveWritesTheTableAsCsv() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Fixture("small-flight.gpx")));
        // The recording dialogs answer the question for a file name with this path, so the save
        // runs without a user.
        h.dialogs->saveAnswer = h.dir.filePath("out.csv");
        h.window->saveTableAsCsv();
        QFile written(h.dialogs->saveAnswer), expected(Fixture("small-flight.csv"));
        QVERIFY(written.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
        // Both files are opened without text mode, so the comparison is byte for byte, line ends
        // and decimal commas included.
        QCOMPARE(written.readAll(), expected.readAll());

        h.dialogs->events.clear();
        h.dialogs->saveAnswer = h.dir.filePath("no/such/folder/out.csv");
        h.window->saveTableAsCsv();
        // Two events: the question for the file name and then the error. The folder does not
        // exist, so the write fails, and no file may be left behind.
        QCOMPARE(h.dialogs->events.size(), 2);
        QVERIFY(h.dialogs->events[1].startsWith("critical|ERROR|"));
        QVERIFY(!QFile::exists(h.dialogs->saveAnswer));
    }

    void startupLoadsOnlyGpxArguments_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("loads");
        QTest::newRow(".gpx") << "flight.gpx" << true;
        QTest::newRow(".GPX") << "FLIGHT.GPX" << true;
        // The suffix is accepted all in small or all in capital letters, not mixed; a check that
        // ignored case would load this one.
        QTest::newRow(".Gpx") << "flight.Gpx" << false;
    }
    void startupLoadsOnlyGpxArguments() {
        QFETCH(QString, argument);
        QFETCH(bool, loads);
        QTemporaryDir files;
        const QString path = files.filePath(argument);
        // The same good log is copied under each name, so only the name can decide whether it is
        // loaded.
        QFile::copy(Fixture("small-flight.gpx"), path);
        WindowHarness h({path});
        h.start();
        QCOMPARE(h.window->tableModel()->rowCount(), loads ? 3 : 0);
        // When the argument is not taken as a log, the window asks for one at the start instead,
        // which is recorded as an "open|" event. A loaded log must not bring up that question.
        QCOMPARE(!h.dialogs->events.filter("open|").isEmpty(), !loads);
    }

    // A view docked beside the table keeps its item under "Windows", after "Fault list", through
    // every load; so does one added after a load.
    void addedViewsKeepTheirWindowsItems() {
        WindowHarness h;
        h.start();
        MainWindow& w = *h.window;
        auto* early = new QDockWidget("Early", &w);
        w.addDockWidget(Qt::RightDockWidgetArea, early);
        // Added before the first load, when the menu has no chart items yet. The load then builds
        // the chart part around it and must keep this item in its group.
        w.menus().addViewItem(early->toggleViewAction());
        QVERIFY(h.load(Fixture("small-flight.gpx")));
        auto* late = new QDockWidget("Late", &w);
        w.addDockWidget(Qt::RightDockWidgetArea, late);
        w.menus().addViewItem(late->toggleViewAction());
        // From the third item on: added views stand in the order they were added, after the fixed
        // ones and before the separator that starts the charts.
        const QStringList items{"Tile charts", "Fault list", "Flight check", "Early", "Late", "-"};
        QCOMPARE(WindowsMenuTexts(w).mid(2, 6), items);
        QVERIFY(h.load(Fixture("checksum-good.gpx")));
        // The second load replaces the chart items again, so it shows that the late view survives
        // a rebuild as the early one did.
        QCOMPARE(WindowsMenuTexts(w).mid(2, 6), items);
    }

    void settingsComeBackAtTheNextStart() {
        QTemporaryDir dir;
        const QString settings = dir.filePath("s.ini");
        {
            // The first window is closed and destroyed within the block, so the second one reads a
            // finished settings file.
            WindowHarness h({}, false, settings);
            h.start();
            h.window->menus().parseData->setChecked(false);
            h.window->menus().extrudeAltitude->setChecked(true);
            h.window->setGeometry(60, 70, 640, 380);
            h.window->close();
        }
        WindowHarness h({}, false, settings);
        h.start();
        QVERIFY(!h.window->menus().parseData->isChecked());
        // The tick in the menu is not enough: the restored choice also has to reach the model, or
        // the table would show decoded text under an unticked item.
        QVERIFY(!h.window->tableModel()->parseData());
        QVERIFY(h.window->menus().extrudeAltitude->isChecked());
        QVERIFY(h.window->menus().autoJumpToErrorLine->isChecked());
        // Only the size is compared, since the window system may shift the position when it places
        // the window.
        QCOMPARE(h.window->geometry().size(), QSize(640, 380));
    }
};

TS_WINDOW_SUITE(MainWindow, MainWindowTest)

#include "mainwindow_test.moc"
