#pragma once
// The log table as a Qt model. Row 0 of the table is the horizontal header and column 0
// (the point numbers) the vertical header, so model (r, c) is table (c + 1, r + 1).
// Cells are decoded when asked for; nothing per cell is kept here.
#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

#include "valuedecoder.h"

namespace ts {

class LogTable;
class ErrorCodeTexts;
class ErrorLineList;

class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct CellView {
        QString text;
        Rgb background = 0;
    };

    explicit LogTableModel(QObject* parent = nullptr);

    // The table must outlive the model or be replaced between beginTableChange and
    // endTableChange.
    void beginTableChange();
    void endTableChange(const LogTable* table);

    // Painting decodes with the same texts and list as the load; what it records is
    // already there, and its counts are thrown away.
    void setErrorCodes(const ErrorCodeTexts* errorCodes);
    void setFailedRows(const std::vector<std::string>& rows);
    void setSelectedRow(int row);
    void setParseData(bool on);
    bool parseData() const { return parseData_; }

    // Text and background of a value cell, in table coordinates.
    CellView cellView(int tableColumn, int tableRow) const;
    bool rowFailedChecksum(int tableRow) const;
    const LogTable* table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Row 0 of the table is the header once a second point arrives; a one-point log shows
    // it as a value row, decoded like the others.
    bool hasHeaderRow() const { return firstRow_ == 1; }
    int tableRow(int modelRow) const { return modelRow + firstRow_; }
    int modelRow(int tableRow) const { return tableRow - firstRow_; }
    static int tableColumn(int modelColumn) { return modelColumn + 1; }

  private:
    const LogTable* table_ = nullptr;
    std::vector<Rule> rules_;       // per table column
    std::vector<char> failedRows_;  // per table row
    int selectedRow_ = -1;
    int firstRow_ = 1;
    bool parseData_ = true;
    const ErrorCodeTexts* errorCodes_ = nullptr;
};

}  // namespace ts
