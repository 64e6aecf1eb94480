/*
 * Presents a LogTable to Qt's views, with the table's row 0 and column 0 serving as headers. Text
 * and colour both come from cellView, which combines the row's state with the decoded value. A
 * table is swapped between beginTableChange and endTableChange; the later setters keep the shape
 * and announce changed cells through dataChanged.
 */
#include "logtablemodel.h"

#include <QColor>

#include "cellstyle.h"
#include "logtable.h"
#include "numbers.h"
#include "textutil.h"

namespace ts {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LogTableModel::LogTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Call before the table is altered or replaced, and pair it with endTableChange, which closes the
// reset.
void LogTableModel::beginTableChange() { beginResetModel(); }

void LogTableModel::endTableChange(const LogTable* table) {
    table_ = table;
    // A table of exactly two rows also shows its name row as data, giving two model rows;
    // otherwise data starts at row 1, so 101 table rows give 100.
    firstRow_ = table_ && table_->rowCount() == 2 ? 0 : 1;
    rules_.clear();
    if (table_) {
        rules_.resize(static_cast<size_t>(table_->columnCount()));
        // Rules are looked up once per table and indexed by table column, sparing cellView the
        // lookup for each cell. Column 0 is the row header and gets none.
        for (int c = 1; c < table_->columnCount(); ++c)
            rules_[c] = RuleForColumn(table_->cell(c, 0));
    }
    // The marks belong to the old table, so setFailedRows has to be called after this.
    failedRows_.clear();
    endResetModel();
}

void LogTableModel::setErrorCodes(const ErrorCodeTexts* errorCodes) { errorCodes_ = errorCodes; }

void LogTableModel::setFailedRows(const std::vector<std::string>& rows) {
    failedRows_.assign(table_ ? static_cast<size_t>(table_->rowCount()) : 0, 0);
    for (const std::string& text : rows) {
        const auto row = ReadInteger(text);
        // Rows are table rows counted from 0: in a table of 100 rows "99" is marked and "100" is
        // ignored.
        if (row && *row >= 0 && static_cast<size_t>(*row) < failedRows_.size())
            failedRows_[*row] = 1;
    }
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void LogTableModel::setSelectedRow(int row) {
    if (row == selectedRow_) return;
    const int old = selectedRow_;
    selectedRow_ = row;
    const int last = columnCount() - 1;
    // Both the row losing the highlight and the one gaining it need repainting. Rows outside the
    // model, such as -1 for no selection, are passed over.
    for (int r : {old, row})
        if (modelRow(r) >= 0 && modelRow(r) < rowCount() && last >= 0)
            emit dataChanged(index(modelRow(r), 0), index(modelRow(r), last));
}

void LogTableModel::setParseData(bool on) {
    if (on == parseData_) return;
    parseData_ = on;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// False for every row until setFailedRows has been called, as the list is then empty.
bool LogTableModel::rowFailedChecksum(int tableRow) const {
    return tableRow >= 0 && static_cast<size_t>(tableRow) < failedRows_.size() &&
           failedRows_[tableRow];
}

LogTableModel::CellView LogTableModel::cellView(int tableColumn, int tableRow) const {
    CellView view;
    if (!table_) return view;
    const std::string_view name = table_->cell(tableColumn, 0);
    const std::string_view text = Trim(table_->cell(tableColumn, tableRow));
    view.background = CellBackground(tableRow, selectedRow_, rowFailedChecksum(tableRow), name);
    // The raw text is shown when decoding is off or the column has no rule; the background then
    // stays that of the row's state.
    if (!parseData_ || tableColumn < 1 || static_cast<size_t>(tableColumn) >= rules_.size()) {
        view.text = FromUtf8(text);
        return view;
    }
    const DecodedCell cell = ParseValue(rules_[tableColumn], text, errorCodes_);
    view.text = QString::fromStdString(cell.text);
    // A flagged value's colour replaces the row's, even on a selected row or one with a failed
    // checksum.
    if (cell.flag != Flag::None) view.background = FlagColour(cell.flag);
    return view;
}

int LogTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_) return 0;
    return table_->rowCount() - firstRow_;
}

int LogTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_) return 0;
    return table_->columnCount() - 1;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return cellView(tableColumn(index.column()), tableRow(index.row())).text;
        case Qt::BackgroundRole: {
            const Rgb rgb = cellView(tableColumn(index.column()), tableRow(index.row())).background;
            return QColor::fromRgb(static_cast<QRgb>(rgb));
        }
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !table_) return {};
    if (orientation == Qt::Horizontal) return FromUtf8(table_->cell(tableColumn(section), 0));
    // The vertical header shows the table's column 0, which columnCount leaves out of the data.
    return FromUtf8(table_->cell(0, tableRow(section)));
}

}  // namespace ts
