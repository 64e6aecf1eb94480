#include "tablelink.h"

#include "logtable.h"
#include "logtablemodel.h"
#include "logtableview.h"
#include "numbers.h"
#include "shownlog.h"

namespace ts {

bool AllZeroColumn(const LogTable& table, int tableColumn) {
    if (table.rowCount() < 2) return false;
    for (int r = 1; r < table.rowCount(); ++r) {
        const std::optional<double> v = ReadDecimal(table.cell(tableColumn, r));
        if (!v || *v != 0) return false;
    }
    return true;
}

TableLink::TableLink(LogTableModel& model, LogTableView& view, const ShownLog& shown,
                     RowSelection& selection, QObject* parent)
    : QObject(parent), model_(model), view_(view), shown_(shown) {
    // Each file starts unselected; the model lets go of the old table before it goes.
    connect(&shown_, &ShownLog::logAboutToChange, this, [this] {
        model_.setSelectedRow(-1);
        model_.beginTableChange();
    });
    connect(&shown_, &ShownLog::logChanged, this, [this] {
        model_.endTableChange(&shown_.table());
        applyHiddenColumns();
    });

    RowSelection* s = &selection;
    connect(&view_, &LogTableView::rowNumberClicked, s,
            [s](int row) { s->select(row, -1, SelectionOrigin::RowNumber); });
    // Keys and value clicks move the current cell; the selected row follows them.
    connect(&view_, &LogTableView::currentCellChanged, s, [s](int row, int column) {
        if (row == s->row())
            s->moveColumn(column);
        else
            s->select(row, column, SelectionOrigin::Table);
    });
}

void TableLink::follow(int row, int column, SelectionOrigin origin) {
    model_.setSelectedRow(row);
    const QModelIndex target = model_.index(model_.modelRow(row), column - 1);
    // A move of the table's own current cell is there already.
    if (origin != SelectionOrigin::Table) view_.setCurrentIndex(target);
    view_.scrollTo(target);
}

int TableLink::currentColumn() const {
    const QModelIndex current = view_.currentIndex();
    return current.isValid() ? LogTableModel::tableColumn(current.column()) : -1;
}

QString TableLink::currentColumnName() const {
    const QModelIndex current = view_.currentIndex();
    return current.isValid()
               ? model_.headerData(current.column(), Qt::Horizontal, Qt::DisplayRole).toString()
               : QString();
}

QString TableLink::currentText() const {
    const QModelIndex current = view_.currentIndex();
    return current.isValid() ? model_.data(current).toString() : QString();
}

void TableLink::setHideEmptyColumns(bool hide) {
    if (hide == hideEmpty_) return;
    hideEmpty_ = hide;
    applyHiddenColumns();
}

void TableLink::applyHiddenColumns() {
    const LogTable& table = shown_.table();
    for (int c = 0; c < model_.columnCount(); ++c)
        view_.setColumnHidden(c, hideEmpty_ && AllZeroColumn(table, LogTableModel::tableColumn(c)));
}

}  // namespace ts
