#pragma once
// The log table: fixed 18 px rows, movable columns that widen to their text but never
// shrink, column hints on the header and row selection by the row numbers.
#include <QHash>
#include <QTableView>

namespace ts {

class HeaderHints;
class LogTableModel;

class LogTableView : public QTableView {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 18;
    static constexpr int kDefaultWidth = 80;
    static constexpr int kGrownWidth = 50;

    explicit LogTableView(LogTableModel* model, QWidget* parent = nullptr);

    // The width a table column starts with: the columns every table has are wider than those
    // a log adds.
    static int startWidth(int tableColumn);

    void setHeaderHints(const HeaderHints* hints) { hints_ = hints; }
    // Widths the table asks for, applied once the current paint is over; never shrinks.
    void requestColumnWidth(int modelColumn, int width);
    // The start widths, at a load.
    void applyTableWidths();

    // What hovering over a header shows: the column name, then its hint when it has one.
    QString hintForColumn(int modelColumn) const;
    int lastHintedColumn() const { return lastHintedColumn_; }

    void keyboardSearch(const QString&) override {}

  signals:
    // A click on a point number; the table row.
    void rowNumberClicked(int tableRow);
    // The current cell moved (keys, a click on a value); table coordinates.
    void currentCellChanged(int tableRow, int tableColumn);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void applyPendingWidths();
    void showHeaderHint(const QPoint& headerPos);

    LogTableModel* model_;
    const HeaderHints* hints_ = nullptr;
    QHash<int, int> pendingWidths_;
    bool widthsQueued_ = false;
    int lastHintedColumn_ = -1;  // kept across loads on purpose
    bool userMove_ = false;      // the current cell moves by a key or a click, not by Qt
};

}  // namespace ts
