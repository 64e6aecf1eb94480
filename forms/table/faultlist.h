#pragma once
// "Fault list": every entry of the error line list of the shown log (point, time, column and
// decoded text) in the order Prev/Next walk them, each in the colour the table paints its cell,
// with a filter. A click or Enter selects the entry's point; the list follows the selected point.
#include <QAbstractTableModel>
#include <QDockWidget>
#include <vector>

#include "errorlinelist.h"
#include "logtable.h"
#include "valuedecoder.h"

class QLineEdit;
class QTableView;

namespace ts {

class ErrorCodeTexts;

class FaultListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { PointColumn, TimeColumn, NameColumn, TextColumn, ColumnCount };

    explicit FaultListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setErrorCodes(const ErrorCodeTexts* codes) { errorCodes_ = codes; }
    // The table must outlive the model's use of it: set again (or to null) when it goes.
    // `walk`: the log's error line list in walk order.
    void setLog(const LogTable* table, std::vector<ErrorLine> walk);
    // Entries whose column name or text holds `text`, ignoring case; empty: every entry.
    void setFilter(const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    ErrorLine entry(int row) const {
        return entries_[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
    }
    // The list row of the entry at (row, column) of the log, else of the row's first entry;
    // -1 when the log row has none shown.
    int listRowOf(int row, int column) const;
    QString text(const ErrorLine& e) const;

  private:
    DecodedCell decoded(const ErrorLine& e) const;
    QString columnName(const ErrorLine& e) const;
    void filter();

    const LogTable* table_ = nullptr;
    const ErrorCodeTexts* errorCodes_ = nullptr;
    int timeColumn_ = -1;
    std::vector<ErrorLine> entries_;  // walk order
    std::vector<int> shown_;          // indices into entries_ that pass the filter
    QString filter_;
};

class FaultListDock : public QDockWidget {
    Q_OBJECT
  public:
    explicit FaultListDock(QWidget* parent = nullptr);

    FaultListModel* model() const { return model_; }
    QLineEdit* filterBox() const { return filter_; }
    QTableView* view() const { return view_; }
    // Marks the entry of the selected point, without selecting anything in the window.
    void follow(int row, int column);

  signals:
    void entryChosen(int row, int column);

  private:
    void choose(const QModelIndex& index);

    FaultListModel* model_;
    QLineEdit* filter_;
    QTableView* view_;
};

}  // namespace ts
