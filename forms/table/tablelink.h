#pragma once
// The log table's side of the shown log and the selection: the table takes each new log, shows
// the selected row and moves its current cell to the selection, and what the user does in it
// (keys, clicks on values and point numbers) selects.
#include <QObject>
#include <QString>

#include "rowselection.h"

namespace ts {

class LogTable;
class LogTableModel;
class LogTableView;
class ShownLog;

// Every point's cell of this table column reads as the number 0 (a motor a frame lacks); a
// column without points, or with an empty or other cell, does not.
bool AllZeroColumn(const LogTable& table, int tableColumn);

class TableLink : public QObject {
    Q_OBJECT
  public:
    // Everything outlives the link; the model shows the shown log's table already.
    TableLink(LogTableModel& model, LogTableView& view, const ShownLog& shown,
              RowSelection& selection, QObject* parent);

    // The selection, unless the table's own current cell made it.
    void follow(int row, int column, SelectionOrigin origin);
    // The current cell's table column (-1: none), its name and its text.
    int currentColumn() const;
    QString currentColumnName() const;
    QString currentText() const;
    // "Hide empty columns": the all-zero columns of this log and of each one after it are
    // hidden in the table, which keeps every column.
    void setHideEmptyColumns(bool hide);
    bool hidesEmptyColumns() const { return hideEmpty_; }

  private:
    void applyHiddenColumns();

    LogTableModel& model_;
    LogTableView& view_;
    const ShownLog& shown_;
    bool hideEmpty_ = false;
};

}  // namespace ts
