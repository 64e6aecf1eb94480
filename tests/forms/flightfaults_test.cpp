#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <set>

#include "faultlist.h"
#include "fileinfowindow.h"
#include "flightsection.h"
#include "formstestsupport.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainstatusbar.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

QString Demo() { return QStringLiteral(TS_SAMPLES "/demo-flight.gpx"); }

}  // namespace

class FlightAndFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    // The section's figures are links to their points; its fault count is the status bar's,
    // and it says what the "errors found" line counts instead.
    void flightSectionLinksAndItsFaultCount() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        MainWindow& w = *h.window;
        w.showFileInfo();
        FlightSection* flight = w.infoWindow()->flightSection();
        const QString text = flight->toPlainText();
        const FlightSummary& s = *w.loadedLog().summary;
        QVERIFY2(text.contains("Farthest from home\n300,5 m at point 339"), qPrintable(text));
        QVERIFY2(text.contains("Highest above take-off\n60,65 m (barometric) at point 323"),
                 qPrintable(text));
        QVERIFY2(text.contains("Lowest voltage\n21,30 V at point 2,925, 10:48:44"),
                 qPrintable(text));

        // Each shows its cell: the position's, the voltage's, the fault's.
        const LogTable& table = w.loadedLog().load.table;
        for (const auto& [row, column] :
             {std::pair{s.maxDistance->row, table.findColumn("Lat", 1)},
              std::pair{s.minVoltage->row, table.findColumn("Voltage", 1)},
              std::pair{s.faults.back().firstRow, s.faults.back().firstColumn}}) {
            QVERIFY2(ClickLink(flight, QStringLiteral("#row-%1-%2").arg(row).arg(column)),
                     qPrintable(QString::number(row)));
            QCOMPARE(w.selectedRow(), row);
            QCOMPARE(LogTableModel::tableColumn(w.tableView()->currentIndex().column()), column);
        }

        const int listed = static_cast<int>(w.loadedLog().errorLines.size());
        QCOMPARE(s.faultEntries, listed);
        w.SelectRow(1, -1);
        w.selectNextError();
        QCOMPARE(w.status()->faultText(), QStringLiteral("fault 1 of %1").arg(listed));
        QVERIFY2(text.contains(QStringLiteral("%1 listed").arg(listed)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\"%1 errors found !\" line below counts only")
                                   .arg(w.loadedLog().errorCount)),
                 qPrintable(text));
        QVERIFY(w.infoWindow()->informationText().contains(
            QStringLiteral("%1 errors found !").arg(w.loadedLog().errorCount)));
    }

    // A crash: the last known position stands out, one click copies it, and where the log
    // ends is the information's last line.
    void crashLogGivesItsLastKnownPositionToCopy() {
        WindowHarness h;
        h.start();
        const QString full = FlightGpx(20);
        const qsizetype cut = full.indexOf("<trkpt", full.indexOf("lat=\"48.0015\"")) + 30;
        QVERIFY(h.load(h.write("crash.gpx", full.left(cut).toUtf8())));
        MainWindow& w = *h.window;
        FlightSection* flight = w.infoWindow()->flightSection();
        const QString text = flight->toPlainText();
        QVERIFY2(text.contains("Last known position\n48.0015000, 11.0015000 at point 15"),
                 qPrintable(text));
        QVERIFY(
            w.infoWindow()->informationText().trimmed().endsWith("15 complete points were read."));
        w.showFileInfo();
        QGuiApplication::clipboard()->clear();
        QVERIFY(ClickLink(flight, "#copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("48.0015000, 11.0015000"));
        QCOMPARE(w.status()->noteText(), QString("Copied 48.0015000, 11.0015000"));
    }

    // F8 shows the list beside the table; it lists every entry in walk order, filters by
    // text or column, selects the point of a clicked entry and follows N and P.
    void faultListFollowsAndSelects() {
        WindowHarness h;
        h.start();
        MainWindow& w = *h.window;
        FaultListDock* dock = w.faultList();
        QVERIFY(!dock->isVisible());
        QVERIFY(h.load(Demo()));
        w.menus().faultList->trigger();
        QVERIFY(dock->isVisible());
        QVERIFY(w.menus().faultList->isChecked());
        FaultListModel* model = dock->model();
        const std::vector<ErrorLine> walk = w.loadedLog().errorLines.walkOrder();
        QCOMPARE(model->rowCount(), int(walk.size()));
        QCOMPARE(model->data(model->index(0, FaultListModel::PointColumn), Qt::DisplayRole).toInt(),
                 walk[0].row);
        QCOMPARE(
            model->data(model->index(0, FaultListModel::NameColumn), Qt::DisplayRole).toString(),
            QString("AvaiableMotorPower"));
        QCOMPARE(
            model->data(model->index(0, FaultListModel::TextColumn), Qt::DisplayRole).toString(),
            QString("5x MOTOR RESTART"));
        QCOMPARE(
            model->data(model->index(0, FaultListModel::TimeColumn), Qt::DisplayRole).toString(),
            QString("10:02:08"));

        // The load went to the first fault; N and P move the list's mark.
        QCOMPARE(dock->view()->currentIndex().row(), 0);
        w.selectNextError();
        QCOMPARE(dock->view()->currentIndex().row(), 1);
        w.selectPreviousError();
        QCOMPARE(dock->view()->currentIndex().row(), 0);

        // A click selects the entry's point and cell.
        QTableView* view = dock->view();
        const QModelIndex third = model->index(2, FaultListModel::TextColumn);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(third).center());
        QCOMPARE(w.selectedRow(), walk[2].row);
        QCOMPARE(LogTableModel::tableColumn(w.tableView()->currentIndex().column()),
                 walk[2].column);

        // The filter: by column, by text, ignoring case; Enter in it goes to the first entry.
        QTest::keyClicks(dock->filterBox(), "fcflags2");
        QVERIFY(model->rowCount() > 0 && model->rowCount() < int(walk.size()));
        for (int r = 0; r < model->rowCount(); ++r)
            QCOMPARE(model->data(model->index(r, FaultListModel::NameColumn), Qt::DisplayRole)
                         .toString(),
                     QString("FCFlags2"));
        QTest::keyClick(dock->filterBox(), Qt::Key_Return);
        QCOMPARE(w.selectedRow(), model->entry(0).row);
        dock->filterBox()->setText("lowbat");
        QCOMPARE(model->rowCount(), 8);
        dock->filterBox()->setText("no such fault");
        QCOMPARE(model->rowCount(), 0);
        dock->filterBox()->clear();
        QCOMPARE(model->rowCount(), int(walk.size()));

        // Enter on an entry.
        view->setFocus();
        view->setCurrentIndex(model->index(4, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(w.selectedRow(), walk[4].row);

        // A log without faults empties it; closing it unticks the menu item.
        QVERIFY(h.load(h.write("clean.gpx", FlightGpx(12).toUtf8())));
        QCOMPARE(model->rowCount(), 0);
        dock->close();
        QVERIFY(!w.menus().faultList->isChecked());
        QTest::keyClick(&w, Qt::Key_F8);
        QVERIFY(dock->isVisible());
    }

    // Each entry has the colour the table paints its cell, errors and warnings apart; a text or
    // column name cut short in the narrow list is whole in its tooltip. The status bar names the
    // current cell's column before its text.
    void faultListColoursTooltipsAndTheCellsColumn() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(Demo()));
        MainWindow& w = *h.window;
        w.menus().faultList->trigger();
        FaultListModel* model = w.faultList()->model();
        LogTableModel* table = w.tableModel();
        std::set<QRgb> colours;
        int longest = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const ErrorLine e = model->entry(r);
            const QColor expected =
                QColor::fromRgb(static_cast<QRgb>(table->cellView(e.column, e.row).background));
            for (int c = 0; c < FaultListModel::ColumnCount; ++c)
                QCOMPARE(model->data(model->index(r, c), Qt::BackgroundRole).value<QColor>(),
                         expected);
            colours.insert(expected.rgb());
            if (model->text(e).size() > model->text(model->entry(longest)).size()) longest = r;
        }
        QVERIFY(colours.count(QColor::fromRgb(kErrorColour).rgb()));
        QVERIFY(colours.count(QColor::fromRgb(kWarningColour).rgb()));

        QTableView* view = w.faultList()->view();
        const QModelIndex cut = model->index(longest, FaultListModel::TextColumn);
        const QString whole = model->data(cut, Qt::DisplayRole).toString();
        view->setColumnWidth(FaultListModel::TextColumn, 40);
        QVERIFY(view->fontMetrics().horizontalAdvance(whole) > view->visualRect(cut).width());
        QTextDocument tip;
        tip.setHtml(model->data(cut, Qt::ToolTipRole).toString());
        QCOMPARE(tip.toPlainText(), whole);
        QVERIFY(!model->data(model->index(longest, FaultListModel::PointColumn), Qt::ToolTipRole)
                     .isValid());

        // A click on an entry makes its cell the current one: its column names the status text.
        const ErrorLine e = model->entry(0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(model->index(0, 0)).center());
        QCOMPARE(
            w.status()->cellText(),
            model->data(model->index(0, FaultListModel::NameColumn), Qt::DisplayRole).toString() +
                ": " + table->cellView(e.column, e.row).text);
    }
};

TS_WINDOW_SUITE(FlightAndFaults, FlightAndFaultsTest)

#include "flightfaults_test.moc"
