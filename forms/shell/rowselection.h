#pragma once
// The selected row of the shown log and the column of the table's current cell: the one way
// to select a row. A view that selects calls select() and names itself as the origin; a view
// that follows the selection connects to changed() and can leave alone what it asked for.
#include <QObject>

namespace ts {

enum class SelectionOrigin {
    Window,     // the window's own commands (Prev, Next, Go to, the jump after a load)
    Table,      // the table's current cell moved (keys, a click on a value)
    RowNumber,  // a click on a point number beside the table
    Chart,
    Map,
    FaultList,
    FileInfo,     // the flight section's links and the statistics
    FlightCheck,  // the flight check's list
    Slider,       // the replay bar's slider, moved by the user
    Replay,       // the replay's own steps
};

class RowSelection : public QObject {
    Q_OBJECT
  public:
    explicit RowSelection(QObject* parent = nullptr) : QObject(parent) {}

    // A new log of `rows` table rows (row 0 the header) and `columns` columns: nothing is
    // selected and the current column is the first again. Nothing is emitted; the views reset
    // with the log.
    void reset(int rows, int columns);

    // Selects `row` with the current cell in `column` (-1: the current column). A row outside
    // the log (0 too: a chart click left of the track) selects nothing.
    void select(int row, int column, SelectionOrigin origin);
    // The table's current cell moved along the selected row: the row stays selected.
    void moveColumn(int column);

    int row() const { return row_; }  // -1: none
    int column() const { return column_; }

  signals:
    // Every select(), before its row is checked: who asked.
    void requested(ts::SelectionOrigin origin);
    // A row was selected, again or anew.
    void changed(int row, int column, ts::SelectionOrigin origin);
    void columnMoved(int row, int column);

  private:
    int clamped(int column) const;

    int rows_ = 0;
    int columns_ = 0;
    int row_ = -1;
    int column_ = 1;
};

}  // namespace ts
