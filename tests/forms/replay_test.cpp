#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <functional>

#include "chartwindows.h"
#include "faultlist.h"
#include "fileinfowindow.h"
#include "formstestsupport.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "mainstatusbar.h"
#include "replaybar.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

bool Activate(MainWindow& w) {
    QApplication::setActiveWindow(&w);
    const bool active = QTest::qWaitForWindowActive(&w);
    w.tableView()->setFocus();
    return active;
}

// Plays from `row` until the replay has moved on from it.
bool PlayFrom(MainWindow& w, int row) {
    w.SelectRow(row, -1);
    w.replayBar()->togglePlay();
    return w.replayBar()->playing() && QTest::qWaitFor([&] { return w.selectedRow() > row; });
}

}  // namespace

class ReplayTest : public QObject {
    Q_OBJECT
  private slots:
    // At ×10 a log of one point a second moves on ten points for every second on the wall.
    void playsTheLogsTimeTimesTheSpeed() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(120).toUtf8())));
        MainWindow& w = *h.window;
        ReplayBar* bar = w.replayBar();
        bar->setSpeed(10);
        QElapsedTimer wall;
        int lastRow = 0;
        qint64 lastAt = 0;
        connect(&w, &MainWindow::rowSelected, this, [&](int row) {
            lastRow = row;
            lastAt = wall.nsecsElapsed();
        });
        wall.start();
        bar->togglePlay();
        QTest::qWait(1000);
        QVERIFY(bar->playing());
        QCOMPARE(w.selectedRow(), lastRow);
        // Row 1 is at 0 s; the row selected last was due when it was selected.
        const double logSeconds = lastAt * 1e-9 * 10;
        QVERIFY2(logSeconds > 9, qPrintable(QString::number(logSeconds)));
        QVERIFY2(qAbs((lastRow - 1) - logSeconds) <= 0.1 * logSeconds,
                 qPrintable(QString("row %1 after %2 s of log time").arg(lastRow).arg(logSeconds)));

        // It ends at the last point; Play then starts over.
        bar->setSpeed(60);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->playing(), 5000);
        QCOMPARE(w.selectedRow(), 120);
        bar->togglePlay();
        QTRY_VERIFY(w.selectedRow() < 120);
    }

    // Anything else that selects a point pauses the replay, which later plays on from there.
    void userMovesPauseIt() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(120, {{90, 1}}).toUtf8())));
        MainWindow& w = *h.window;
        QVERIFY(Activate(w));
        ReplayBar* bar = w.replayBar();
        bar->setSpeed(10);
        const struct {
            const char* name;
            std::function<void()> move;
            int row;
        } moves[] = {
            {"N", [&] { QTest::keyClick(&w, Qt::Key_N); }, 90},
            {"Down in the table", [&] { QTest::keyClick(w.tableView(), Qt::Key_Down); }, -1},
            {"chart click", [&] { emit w.chartWindows()->rowClicked(40); }, 40},
            {"fault list", [&] { emit w.faultList()->entryChosen(90, 2); }, 90},
            {"flight section link", [&] { emit w.infoWindow()->selectRowRequested(45, -1); }, 45},
            {"go to",
             [&] {
                 h.dialogs->textAnswer = "50";
                 w.goTo();
             },
             50},
            {"slider", [&] { bar->slider()->setValue(30 * ReplayBar::kSliderSteps); }, 31},
        };
        for (const auto& m : moves) {
            QVERIFY2(PlayFrom(w, 2), m.name);
            const int before = w.selectedRow();
            m.move();
            QVERIFY2(!bar->playing(), m.name);
            const int at = m.row > 0 ? m.row : before + 1;
            QCOMPARE(w.selectedRow(), at);
            QTest::qWait(150);
            QCOMPARE(w.selectedRow(), at);
        }

        // Play goes on from the slider's point, not from where the replay was.
        bar->togglePlay();
        QTRY_VERIFY(w.selectedRow() > 31);
        QVERIFY(w.selectedRow() < 40);
    }

    // A move along the selected row in the table is no new point: the replay plays on, the
    // status bar shows the new cell, and the points it selects next keep that column.
    void movesAlongTheRowKeepItPlaying() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(120).toUtf8())));
        MainWindow& w = *h.window;
        QVERIFY(Activate(w));
        w.replayBar()->setSpeed(1);
        QVERIFY(PlayFrom(w, 2));
        const int row = w.selectedRow();
        QTest::keyClick(w.tableView(), Qt::Key_Right);
        QVERIFY(w.replayBar()->playing());
        const QModelIndex current = w.tableView()->currentIndex();
        QCOMPARE(LogTableModel::tableColumn(current.column()), 2);
        QCOMPARE(w.status()->cellText(), "Lon: " + w.tableModel()->data(current).toString());
        QTRY_VERIFY(w.selectedRow() > row);
        QCOMPARE(LogTableModel::tableColumn(w.tableView()->currentIndex().column()), 2);
    }

    // Space plays and pauses from the table; in a line edit it is a space.
    void spaceTogglesPlay() {
        WindowHarness h;
        h.start();
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(120).toUtf8())));
        MainWindow& w = *h.window;
        QVERIFY(Activate(w));
        QTest::keyClick(w.tableView(), Qt::Key_Space);
        QVERIFY(w.replayBar()->playing());
        QTest::keyClick(w.tableView(), Qt::Key_Space);
        QVERIFY(!w.replayBar()->playing());

        w.menus().faultList->trigger();
        QLineEdit* filter = w.faultList()->filterBox();
        QTRY_VERIFY(filter->hasFocus());
        QTest::keyClicks(filter, "low bat");
        QCOMPARE(filter->text(), QString("low bat"));
        QVERIFY(!w.replayBar()->playing());
    }

    // No log, or a load under way: nothing to play. A new log starts stopped at its start.
    void loadsStopAndResetIt() {
        WindowHarness h;
        h.start();
        MainWindow& w = *h.window;
        ReplayBar* bar = w.replayBar();
        QVERIFY(!bar->isEnabled() && !w.menus().playPause->isEnabled());
        QVERIFY(h.load(h.write("timed.gpx", TimedFlightGpx(60).toUtf8())));
        QVERIFY(bar->isEnabled() && w.menus().playPause->isEnabled());
        w.SelectRow(6, -1);
        QCOMPARE(bar->timeText(), QString("10:00:05  0:05 / 0:59"));
        QCOMPARE(bar->slider()->value(), 5 * ReplayBar::kSliderSteps);
        QCOMPARE(bar->slider()->maximum(), 59 * ReplayBar::kSliderSteps);

        QVERIFY(PlayFrom(w, 6));
        QSignalSpy finished(&w, &MainWindow::loadFinished);
        w.LoadGpxFile(h.write("other.gpx", TimedFlightGpx(30).toUtf8()));
        QVERIFY(!bar->playing());
        QVERIFY(!bar->isEnabled() && !w.menus().playPause->isEnabled());
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
        QVERIFY(bar->isEnabled());
        QCOMPARE(bar->slider()->value(), 0);
        QCOMPARE(bar->slider()->maximum(), 29 * ReplayBar::kSliderSteps);
        QCOMPARE(bar->timeText(), QString("0:00 / 0:29"));

        // A log of one point has nothing to play.
        QVERIFY(h.load(h.write("one.gpx", TimedFlightGpx(1).toUtf8())));
        QVERIFY(!bar->isEnabled());
    }

    // The chosen speed is kept; a stored speed that is not offered reads as ×1.
    void speedIsKept() {
        WindowHarness h;
        h.start();
        QComboBox* box = h.window->replayBar()->speedBox();
        box->setCurrentIndex(box->findData(30));
        emit box->activated(box->currentIndex());
        QCOMPARE(QSettings(h.settingsPath, QSettings::IniFormat).value("Replay/Speed").toInt(), 30);
        {
            WindowHarness next({}, false, h.settingsPath);
            QCOMPARE(next.window->replayBar()->speed(), 30);
        }
        for (const char* stored : {"7", "fast"}) {
            QSettings(h.settingsPath, QSettings::IniFormat).setValue("Replay/Speed", stored);
            WindowHarness next({}, false, h.settingsPath);
            QCOMPARE(next.window->replayBar()->speed(), 1);
        }
    }
};

TS_WINDOW_SUITE(Replay, ReplayTest)

#include "replay_test.moc"
