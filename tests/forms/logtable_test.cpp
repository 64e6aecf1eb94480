/*
 * Checks how a log table is shown on screen: the text and background of its cells, its headers,
 * its column widths and the tooltips over the column names. A small table of four points and a new
 * LogTableModel are set up before each test, and the tests that need a widget put a LogTableView
 * on that model. The table has its column names in row 0 and the point numbers in column 0; the
 * model normally shows both as headers, so its indexes are one lower. A table is exchanged by
 * beginTableChange followed by endTableChange with the new table's address, and that table has to
 * live as long as the model uses it.
 */
#include "logtable.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "../support/maketable.h"
#include "cellstyle.h"
#include "headerhints.h"
#include "logpipeline.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "windowsuite.h"

using namespace ts;

namespace {

// Columns: 1 Voltage, 2 M1_Current, 3 ErrorCode, 4 Lat, 5 AvaiableMotorPower, then spare ones.
LogTable FlightTable() {
    // The names go to row 0 and the values to rows 1 to 4, starting at column 1. The raw values
    // use a decimal comma and no units, and the last Lat has blanks around it for the trimming
    // case.
    LogTable t =
        test::makeTable({"Voltage", "M1_Current", "ErrorCode", "Lat", "AvaiableMotorPower"},
                        {{"16,2", "120", "0", "48,1", "255"},
                         {"16,1", "125", "0", "48,2", "255"},
                         {"16,0", "130", "3", "48,3", "40"},
                         {"15,9", "135", "0", "  48,5 ", "255"}});
    // Leaves columns 6 to 11 without names or values. The width test uses one of them, column 10,
    // to see the start width of a column with no text.
    t.setColumnCount(12);
    return t;
}

// Tests give table numbers, as the log counts them, and convert only when they ask the model:
// table column 3 is model column 2, and point 4 is model row 3.
int ModelColumn(int tableColumn) { return tableColumn - 1; }
int ModelRow(int tableRow) { return tableRow - 1; }

}  // namespace

class LogTableTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and again before each row of a data-driven one.
    // The new model drops the parse flag, selected row and failed rows that the previous case set.
    void init() {
        table_ = FlightTable();
        lines_.clear();
        model_ = std::make_unique<LogTableModel>();
        model_->endTableChange(&table_);
        // With no code texts the error cell shows the bare number, which is the "3" that the error
        // flag rows expect.
        model_->setErrorCodes(nullptr);
    }

    void cellsShowDecodedTextAndTheirBackground_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("parse");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("background");
        // Columns and rows are table numbers here. Without a flag or tint, column 1 and column 3
        // are EEEEEE and column 4 is DDDDDD, so the base shade changes with the column.
        QTest::newRow("decoded voltage") << 1 << 1 << true << false << -1 << "16,2 V" << 0xEEEEEEu;
        QTest::newRow("raw voltage") << 1 << 1 << false << false << -1 << "16,2" << 0xEEEEEEu;
        // The raw current is in tenths of an ampere: point 2 holds 125, shown as 12,5 A. The tint
        // changes only the blue part of the darker shade, from DD to E5.
        QTest::newRow("motor current tint")
            << 2 << 2 << true << false << -1 << "12,5 A" << 0xDDDDE5u;
        QTest::newRow("error flag") << 3 << 3 << true << false << -1 << "3" << kErrorColour;
        QTest::newRow("no flag when raw") << 3 << 3 << false << false << -1 << "3" << 0xEEEEEEu;
        QTest::newRow("failed row") << 1 << 2 << true << true << -1 << "16,1 V" << 0xFF0000u;
        // Both rules apply to this cell, the nonzero error code and the failed row; the error
        // colour has to win, or the flag would vanish in a red row.
        QTest::newRow("flag beats failed row")
            << 3 << 3 << true << true << -1 << "3" << kErrorColour;
        QTest::newRow("selected row") << 1 << 4 << true << false << 4 << "15,9 V" << 0xEEEE99u;
        QTest::newRow("trimmed, no rule") << 4 << 4 << true << false << -1 << "48,5" << 0xDDDDDDu;
    }
    void cellsShowDecodedTextAndTheirBackground() {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(bool, parse);
        QFETCH(bool, failed);
        QFETCH(int, selected);
        QFETCH(QString, text);
        QFETCH(uint, background);
        model_->setParseData(parse);
        model_->setSelectedRow(selected);
        // Failed rows are given as point numbers in text form, not as model rows.
        if (failed) model_->setFailedRows({std::to_string(row)});
        const QModelIndex index = model_->index(ModelRow(row), ModelColumn(column));
        QCOMPARE(model_->data(index).toString(), text);
        // QColor::rgb() sets the alpha byte to FF; the mask removes it so that the value compares
        // with the plain RGB numbers of the data rows.
        QCOMPARE(model_->data(index, Qt::BackgroundRole).value<QColor>().rgb() & 0xFFFFFF,
                 background);
    }

    void headersAreNamesAndPointNumbers() {
        QCOMPARE(model_->rowCount(), 4);
        // The table has 12 columns, and column 0 with the point numbers is the vertical header,
        // which leaves 11.
        QCOMPARE(model_->columnCount(), 11);
        QCOMPARE(model_->headerData(ModelColumn(3), Qt::Horizontal).toString(),
                 QString("ErrorCode"));
        QCOMPARE(model_->headerData(ModelRow(2), Qt::Vertical).toString(), QString("2"));
    }

    // Row 0 is the header from the second point on; a one-point log shows it as a value row.
    void headerRowFromTheSecondPoint_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("header");
        QTest::newRow("no point") << 1 << true;
        QTest::newRow("one point") << 2 << false;
        QTest::newRow("two points") << 3 << true;
    }
    void headerRowFromTheSecondPoint() {
        QFETCH(int, rows);
        QFETCH(bool, header);
        LogTable t;
        t.setRowCount(rows);
        LogTableModel model;
        model.endTableChange(&t);
        QCOMPARE(model.hasHeaderRow(), header);
        // Two and three table rows both give 2 model rows. With two, the header is shown as a
        // value row and nothing is taken off; with three it is left out, 3 - 1 = 2.
        QCOMPARE(model.rowCount(), header ? rows - 1 : rows);
    }

    // The load reports its count; painting the same cells again must not add entries.
    void paintingLeavesTheErrorRecordsAlone() {
        DecodeState state;
        state.errorLines = &lines_;
        RunDecodingPass(table_, state);
        const size_t entries = lines_.size();
        // Point 3 has error code 3, so the pass has something to record. With an empty list the
        // comparison below would say nothing.
        QVERIFY(entries > 0);
        for (int r = 0; r < model_->rowCount(); ++r)
            for (int c = 0; c < model_->columnCount(); ++c) model_->data(model_->index(r, c));
        QCOMPARE(lines_.size(), entries);
    }

    void columnsGrowToTheirTextAndNeverShrink() {
        LogTableView view(model_.get());
        view.resize(1200, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Decoded, this column contains MOTOR RESTART, which is wider than a column's start width.
        // The expected width is that text in the view's own font plus 20 pixels, so it holds for
        // whatever font the machine has.
        const int motor = ModelColumn(5);
        const int wanted = view.fontMetrics().horizontalAdvance("MOTOR RESTART") + 20;
        QTRY_COMPARE(view.columnWidth(motor), wanted);
        QCOMPARE(view.columnWidth(ModelColumn(1)), LogTableView::kDefaultWidth);  // "16,2 V" fits
        QCOMPARE(view.columnWidth(ModelColumn(10)), LogTableView::kGrownWidth);

        // The raw numbers are much shorter than the decoded text, so a view that fitted its
        // columns again would shrink this one. The pause gives a delayed resize time to happen
        // before the check.
        model_->setParseData(false);
        QTest::qWait(50);
        QCOMPARE(view.columnWidth(motor), wanted);
    }

    // A log of very many columns starts with the same widths as any other, a column the user
    // widened in the log before too; the header is given only the widths that differ from
    // its default, where setting each column's width took the window seconds.
    void wideTableStartsWithItsWidths() {
        LogTableView view(model_.get());
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView* header = view.horizontalHeader();
        // Stands for a user's drag. The new table must not inherit the 300 pixels, as column 10 is
        // expected at its start width below.
        header->resizeSection(ModelColumn(10), 300);
        constexpr int kColumns = 200000;
        LogTable wide;
        wide.setColumnCount(kColumns);
        // Three rows are the header and two points, the least for which the header leaves the
        // value rows, so ModelRow(2) addresses table row 2, where the 7 is.
        wide.setRowCount(3);
        for (int c = 1; c < kColumns; ++c) wide.setCell(c, 0, "w");
        wide.setCell(kColumns - 1, 2, "7");
        QSignalSpy resized(header, &QHeaderView::sectionResized);
        model_->beginTableChange();
        model_->endTableChange(&wide);
        QCOMPARE(model_->columnCount(), kColumns - 1);
        // Table columns 1 to 9 start at the default width and those from 10 on at the grown one; 9
        // and 10 check both sides of that step.
        for (int c : {1, 9})
            QCOMPARE(view.columnWidth(ModelColumn(c)), int(LogTableView::kDefaultWidth));
        for (int c : {10, 11, 150000, kColumns - 1})
            QCOMPARE(view.columnWidth(ModelColumn(c)), int(LogTableView::kGrownWidth));
        // The spy was made after the drag, so it counts only what the table change does. Setting
        // widths one by one would give a signal for nearly each of the 200,000 columns.
        QVERIFY2(resized.count() < 100, qPrintable(QString::number(resized.count())));
        QCOMPARE(model_->data(model_->index(ModelRow(2), ModelColumn(kColumns - 1))).toString(),
                 QString("7"));
        // wide was declared after the view and is destroyed before it. The model is put back on
        // table_ first, so that neither it nor the view is left with a table that is gone.
        model_->beginTableChange();
        model_->endTableChange(&table_);
    }

    void headerHoverShowsHintOrName() {
        const HeaderHints hints({"Voltage: battery voltage"});
        LogTableView view(model_.get());
        view.setHeaderHints(&hints);
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView* header = view.horizontalHeader();
        // Sends the move straight to the header's viewport, which handles it before sendEvent
        // returns. The real pointer stays where it is, and dx picks a place within the section.
        auto hover = [&](int column, int dx) {
            const QPoint p(header->sectionViewportPosition(column) + dx, header->height() / 2);
            QMouseEvent move(QEvent::MouseMove, p, header->viewport()->mapToGlobal(p), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &move);
        };
        hover(ModelColumn(1), 10);
        QCOMPARE(view.lastHintedColumn(), ModelColumn(1));
        QTRY_COMPARE(QToolTip::text(), QString("Voltage: battery voltage"));

        // No hint exists for this column, so the tooltip falls back to the column's name.
        hover(ModelColumn(4), 10);
        QTRY_COMPARE(QToolTip::text(), QString("Lat"));

        QToolTip::hideText();
        // QToolTip hides with a delay, so the test waits until it is gone; otherwise the old
        // tooltip could be taken for a new one.
        QTRY_VERIFY(!QToolTip::isVisible());
        hover(ModelColumn(4), 30);  // same column: not shown again
        QTest::qWait(20);
        QVERIFY(!QToolTip::isVisible());
    }

  private:
    // Declared before the model, which is given its address: members are destroyed in reverse
    // order, so the model goes first.
    LogTable table_;
    ErrorLineList lines_;
    std::unique_ptr<LogTableModel> model_;
};

TS_WINDOW_SUITE(LogTable, LogTableTest)

#include "logtable_test.moc"
