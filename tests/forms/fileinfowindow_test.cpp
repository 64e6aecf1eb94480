#include "fileinfowindow.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "windowsuite.h"

using namespace ts;

namespace {

std::vector<ColumnStatistic> Statistics() {
    std::vector<ColumnStatistic> s(4);
    const char* names[] = {"Voltage", "Current", "MagnetField", "sat"};
    for (int i = 0; i < 4; ++i) {
        s[i].columnName = names[i];
        s[i].column = i + 1;
        s[i].minValue = 1.0f;
        s[i].maxValue = 2.0f;
        s[i].minRow = 10 + i;
        s[i].maxRow = 20 + i;
    }
    s[2].column = -1;  // no such column in this file
    s[2].minValue.reset();
    s[2].maxValue.reset();
    return s;
}

}  // namespace

// A real double-click: the first press and release, then the double-click event.
void DoubleClickCell(QTableWidget* table, int row, int column) {
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
}

namespace {}  // namespace

class FileInfoWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void doubleClickOnMinOrMaxSelectsItsRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("selected");  // -1: nothing
        QTest::newRow("Voltage min") << 1 << 1 << 10;
        QTest::newRow("Current max") << 2 << 2 << 21;
        QTest::newRow("name column") << 1 << 0 << -1;
        QTest::newRow("header row") << 0 << 1 << -1;
        QTest::newRow("missing column") << 3 << 1 << -1;
    }
    void doubleClickOnMinOrMaxSelectsItsRow() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, selected);
        FileInfoWindow window;
        window.setStatistics(Statistics());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy spy(&window, &FileInfoWindow::selectRowRequested);
        DoubleClickCell(window.statisticsTable(), row, column);
        if (selected < 0) {
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.first().first().toInt(), selected);
        }
    }

    void firstShownBeforeAnyLoadStillGetsItsRows() {
        FileInfoWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableWidget* table = window.statisticsTable();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), QString("Min"));

        window.setStatistics(Statistics());
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->item(4, 0)->text(), QString("sat"));
        QCOMPARE(table->item(1, 1)->text(), QString("1,0 "));
        QCOMPARE(table->item(3, 2)->text(), QString("-10000,0 "));
    }
};

TS_WINDOW_SUITE(FileInfoWindow, FileInfoWindowTest)

#include "fileinfowindow_test.moc"
