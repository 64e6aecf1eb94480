/*
 * Lists a log's error lines and ties the list to the selected point in both directions. The model
 * keeps all entries plus shown_, the indices that pass the filter; a list row goes through shown_
 * to its entry, and the texts are decoded from the log table on demand. Clicks, activation and
 * Enter in the filter box leave the dock as entryChosen, while follow() brings a selection made
 * elsewhere back into the list.
 */
#include "faultlist.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "logtime.h"
#include "textutil.h"
#include "userdialogs.h"

namespace ts {

// Without a table the walk is dropped and the list is empty. The filter text outlives a change of
// log and is applied to the new entries at once.
void FaultListModel::setLog(const LogTable* table, std::vector<ErrorLine> walk) {
    beginResetModel();
    table_ = table;
    timeColumn_ = table ? table->findColumn("time", 1) : -1;
    entries_ = table ? std::move(walk) : std::vector<ErrorLine>();
    // Has to come after the table and entries are set, since matching reads column names and
    // decoded texts from them.
    filter();
    endResetModel();
}

void FaultListModel::setFilter(const QString& text) {
    if (text == filter_) return;
    beginResetModel();
    filter_ = text;
    filter();
    endResetModel();
}

// Rebuilds shown_ in ascending order, so the list stays in walk order and listRowOf can search it
// by halves. Callers wrap it in a model reset because the row count changes.
void FaultListModel::filter() {
    shown_.clear();
    shown_.reserve(entries_.size());
    // A filter of blanks alone counts as empty and shows every entry.
    const QString wanted = filter_.trimmed();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (wanted.isEmpty() || columnName(entries_[i]).contains(wanted, Qt::CaseInsensitive) ||
            text(entries_[i]).contains(wanted, Qt::CaseInsensitive))
            shown_.push_back(static_cast<int>(i));
}

QString FaultListModel::columnName(const ErrorLine& e) const {
    return table_ ? QString::fromUtf8(table_->cell(e.column, 0)) : QString();
}

// Row 0 of the table holds the column names, and the name tells ParseValue how to read the value.
DecodedCell FaultListModel::decoded(const ErrorLine& e) const {
    if (!table_) return {};
    return ParseValue(table_->cell(e.column, 0), Trim(table_->cell(e.column, e.row)), errorCodes_);
}

QString FaultListModel::text(const ErrorLine& e) const {
    return QString::fromStdString(decoded(e).text).trimmed();
}

int FaultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int FaultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FaultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ErrorLine e = entry(index.row());
    switch (role) {
        case Qt::DisplayRole:
            break;
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            // The table's colour for the cell, from the same decoding, with the table's black.
            const Flag flag = decoded(e).flag;
            // An invalid variant leaves the view's own colours for entries without a flag.
            if (flag == Flag::None) return {};
            return role == Qt::ForegroundRole
                       ? QColor(Qt::black)
                       : QColor::fromRgb(static_cast<QRgb>(FlagColour(flag)));
        }
        case Qt::ToolTipRole:
            // The list is narrow: a long name or text is cut short, the tooltip has it whole.
            if (index.column() == NameColumn) return UserDialogs::PlainToolTip(columnName(e));
            if (index.column() == TextColumn) return UserDialogs::PlainToolTip(text(e));
            return {};
        default:
            return {};
    }
    // Only the display role gets this far; the other roles have returned above.
    switch (index.column()) {
        case PointColumn:
            return e.row;
        case TimeColumn: {
            if (timeColumn_ < 0) return QString();
            return QString::fromUtf8(TimeOfDayText(table_->cell(timeColumn_, e.row)));
        }
        case NameColumn:
            return columnName(e);
        case TextColumn:
            return text(e);
        default:
            return {};
    }
}

QVariant FaultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const names[] = {"Point", "Time", "Column", "Fault"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

// Both searches need entries_ ascending by ErrorLine's order, row before column. With (5,2), (5,7)
// and (9,1) shown, asking for (5,7) gives 1, (5,4) falls back to the row's first entry and gives
// 0, and (6,0) gives -1.
int FaultListModel::listRowOf(int row, int column) const {
    const auto begin = shown_.begin(), end = shown_.end();
    const auto it = std::lower_bound(
        begin, end, ErrorLine{row, column < 0 ? 0 : column},
        [this](int i, const ErrorLine& key) { return entries_[static_cast<size_t>(i)] < key; });
    // lower_bound only finds the first entry not before the key, so equality is checked as well. A
    // negative column is searched as 0 but compared as given, which leads to the fallback below.
    if (it != end && entries_[static_cast<size_t>(*it)] == ErrorLine{row, column})
        return static_cast<int>(it - begin);
    // The row's first entry shown.
    const auto first = std::lower_bound(
        begin, end, ErrorLine{row, 0},
        [this](int i, const ErrorLine& key) { return entries_[static_cast<size_t>(i)] < key; });
    if (first != end && entries_[static_cast<size_t>(*first)].row == row)
        return static_cast<int>(first - begin);
    return -1;
}

FaultListDock::FaultListDock(QWidget* parent) : QDockWidget(QStringLiteral("Fault list"), parent) {
    // QMainWindow::saveState and restoreState recognise a dock by its object name, so a new name
    // would lose the stored position.
    setObjectName(QStringLiteral("faultList"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    filter_ = new QLineEdit(body);
    filter_->setPlaceholderText(QStringLiteral("Filter by text or column"));
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);
    // Owned by the dock: setModel does not make the view the owner.
    model_ = new FaultListModel(this);
    view_ = new QTableView(body);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(FaultListModel::PointColumn, 60);
    view_->setColumnWidth(FaultListModel::TimeColumn, 70);
    view_->setColumnWidth(FaultListModel::NameColumn, 130);
    layout->addWidget(view_);
    setWidget(body);
    connect(filter_, &QLineEdit::textChanged, model_, &FaultListModel::setFilter);
    connect(view_, &QTableView::clicked, this, &FaultListDock::choose);
    connect(view_, &QTableView::activated, this, &FaultListDock::choose);
    // Enter on the filter box goes to the first entry it leaves.
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
        // textChanged has already refiltered the model by the time Enter is pressed, so row 0 is
        // the first match of the text as typed.
        if (model_->rowCount() > 0) choose(model_->index(0, 0));
    });
}

void FaultListDock::choose(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Turns the list row into the log's own row and column, so receivers need not know about the
    // filter.
    const ErrorLine e = model_->entry(index.row());
    emit entryChosen(e.row, e.column);
}

// Changing the current index emits neither clicked nor activated, so following a selection does
// not send entryChosen back. When the filter hides all of the row's entries, the old mark is
// removed rather than left on another point.
void FaultListDock::follow(int row, int column) {
    const int at = model_->listRowOf(row, column);
    if (at < 0) {
        view_->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(at, 0);
    view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

}  // namespace ts
