#pragma once
// "Flight check": every check of the shown log with its verdict, finding and value, beside the
// table. A click or Enter selects the check's worst point in the column it judged; the list
// follows each load.
#include <QAbstractTableModel>
#include <QDockWidget>
#include <vector>

#include "flightcheck.h"

class QTableView;

namespace ts {

class LogTable;
class RowSelection;
class ShownLog;

class FlightCheckModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { VerdictColumn, TitleColumn, ValueColumn, FindingColumn, ColumnCount };

    explicit FlightCheckModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // None: an empty list.
    void setCheck(const FlightCheck* check);
    const CheckResult& result(int row) const { return results_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<CheckResult> results_;
};

class FlightCheckDock : public QDockWidget {
    Q_OBJECT
  public:
    // The log and the selection outlive the dock.
    FlightCheckDock(const ShownLog& shown, RowSelection& selection, QWidget* parent = nullptr);

    FlightCheckModel* model() const { return model_; }
    QTableView* view() const { return view_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void choose(const QModelIndex& index);

    const ShownLog& shown_;
    RowSelection& selection_;
    FlightCheckModel* model_;
    QTableView* view_;
    bool sized_ = false;
};

}  // namespace ts
