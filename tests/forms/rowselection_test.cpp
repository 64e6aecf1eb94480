/*
 * Drives one RowSelection through a chain of requests and compares what its signals report with
 * the expected text. Three connections write into one list, so a comparison checks the order of
 * the signals as well as their values. The object keeps its row and column from step to step,
 * which means the steps depend on their order.
 */
#include "rowselection.h"

#include <QTest>

#include "windowsuite.h"

using namespace ts;

class RowSelectionTest : public QObject {
    Q_OBJECT
  private slots:
    // Every request is heard; only rows of the log are selected, with the column kept, clamped
    // to the log's columns, and a new log starts over without a word.
    void selectsRowsOfTheLogOnly() {
        RowSelection s;
        QStringList heard;
        connect(&s, &RowSelection::requested, this,
                [&](SelectionOrigin o) { heard << QString("asked %1").arg(int(o)); });
        connect(&s, &RowSelection::changed, this, [&](int row, int column, SelectionOrigin o) {
            heard << QString("row %1 column %2 by %3").arg(row).arg(column).arg(int(o));
        });
        connect(&s, &RowSelection::columnMoved, this, [&](int row, int column) {
            heard << QString("along %1 to %2").arg(row).arg(column);
        });
        s.reset(31, 8);  // rows 1..30, columns 1..7
        const int chart = int(SelectionOrigin::Chart), map = int(SelectionOrigin::Map);
        const struct {
            int row, column;
            SelectionOrigin origin;
            QStringList heard;
        } steps[] = {
            {0, -1, SelectionOrigin::Chart, {QString("asked %1").arg(chart)}},
            {31, -1, SelectionOrigin::Chart, {QString("asked %1").arg(chart)}},
            {5,
             -1,
             SelectionOrigin::Chart,
             {QString("asked %1").arg(chart), QString("row 5 column 1 by %1").arg(chart)}},
            {7,
             4,
             SelectionOrigin::Map,
             {QString("asked %1").arg(map), QString("row 7 column 4 by %1").arg(map)}},
            {30,
             -1,
             SelectionOrigin::Map,
             {QString("asked %1").arg(map), QString("row 30 column 4 by %1").arg(map)}},
            {30,
             99,
             SelectionOrigin::Map,
             {QString("asked %1").arg(map), QString("row 30 column 7 by %1").arg(map)}},
        };
        // Only the list is cleared here, not the selection: row 30 gets column 4 because the step
        // before it chose 4.
        for (const auto& step : steps) {
            heard.clear();
            s.select(step.row, step.column, step.origin);
            QCOMPARE(heard, step.heard);
        }
        heard.clear();
        // Moving along the row reports the move alone, with no request and no row change.
        s.moveColumn(2);
        QCOMPARE(heard, QStringList{"along 30 to 2"});
        // The -1 keeps the column that moveColumn set, not the last one given to select.
        s.select(12, -1, SelectionOrigin::Window);
        QCOMPARE(s.column(), 2);

        heard.clear();
        s.reset(3, 2);
        QVERIFY(heard.isEmpty());
        QCOMPARE(s.row(), -1);
        // With 2 columns the range is 1..1, so column 2 of the former log cannot survive.
        s.select(2, -1, SelectionOrigin::Window);
        QCOMPARE(s.column(), 1);
    }
};

TS_WINDOW_SUITE(RowSelection, RowSelectionTest)

#include "rowselection_test.moc"
