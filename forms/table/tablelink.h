#pragma once
// The log table's side of the shown log and the selection: the table takes each new log, shows
// the selected row and moves its current cell to the selection, and what the user does in it
// (keys, clicks on values and point numbers) selects.
#include <QObject>
#include <QString>

#include "rowselection.h"

namespace ts {

class LogTableModel;
class LogTableView;
class ShownLog;

class TableLink : public QObject {
    Q_OBJECT
  public:
    // Everything outlives the link; the model shows the shown log's table already.
    TableLink(LogTableModel& model, LogTableView& view, const ShownLog& shown,
              RowSelection& selection, QObject* parent);

    // The selection, unless the table's own current cell made it.
    void follow(int row, int column, SelectionOrigin origin);
    // The current cell's table column (-1: none) and its text.
    int currentColumn() const;
    QString currentText() const;

  private:
    LogTableModel& model_;
    LogTableView& view_;
    const ShownLog& shown_;
};

}  // namespace ts
