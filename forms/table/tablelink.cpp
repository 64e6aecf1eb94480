#include "tablelink.h"

#include "logtablemodel.h"
#include "logtableview.h"
#include "shownlog.h"

namespace ts {

TableLink::TableLink(LogTableModel& model, LogTableView& view, const ShownLog& shown,
                     RowSelection& selection, QObject* parent)
    : QObject(parent), model_(model), view_(view), shown_(shown) {
    // Each file starts unselected; the model lets go of the old table before it goes.
    connect(&shown_, &ShownLog::logAboutToChange, this, [this] {
        model_.setSelectedRow(-1);
        model_.beginTableChange();
    });
    connect(&shown_, &ShownLog::logChanged, this,
            [this] { model_.endTableChange(&shown_.table()); });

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

QString TableLink::currentText() const {
    const QModelIndex current = view_.currentIndex();
    return current.isValid() ? model_.data(current).toString() : QString();
}

}  // namespace ts
