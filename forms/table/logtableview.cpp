#include "logtableview.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "headerhints.h"
#include "logcelldelegate.h"
#include "logtable.h"
#include "logtablemodel.h"

namespace ts {

namespace {
constexpr int kHintY = 30;
}

LogTableView::LogTableView(LogTableModel* model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setModel(model);
    setItemDelegate(new LogCellDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // Uniform fixed rows keep a 100,000-row table cheap: no per-row size queries.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setSectionsClickable(true);
    rows->setHighlightSections(false);
    // A row-number click selects through SelectRow, which keeps the current column; the
    // view's own row selection would move it to the first column first.
    disconnect(rows, SIGNAL(sectionPressed(int)), this, SLOT(selectRow(int)));
    disconnect(rows, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectRow(int)));
    connect(rows, &QHeaderView::sectionClicked, this,
            [this](int section) { emit rowNumberClicked(model_->tableRow(section)); });

    // A click on a column name changes nothing, not even the current cell.
    QHeaderView* columns = horizontalHeader();
    disconnect(columns, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(columns, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionsMovable(true);
    columns->setDefaultSectionSize(kGrownWidth);
    columns->setHighlightSections(false);
    columns->setMouseTracking(true);
    columns->viewport()->setMouseTracking(true);
    columns->viewport()->installEventFilter(this);

    // Every new table starts from its own column widths.
    connect(model, &QAbstractItemModel::modelReset, this, &LogTableView::applyTableWidths);
    applyTableWidths();
}

int LogTableView::startWidth(int tableColumn) {
    return tableColumn < LogTable::kMinColumns ? kDefaultWidth : kGrownWidth;
}

void LogTableView::requestColumnWidth(int modelColumn, int width) {
    int& wanted = pendingWidths_[modelColumn];
    wanted = std::max(wanted, width);
    if (widthsQueued_) return;
    widthsQueued_ = true;
    QMetaObject::invokeMethod(this, &LogTableView::applyPendingWidths, Qt::QueuedConnection);
}

void LogTableView::applyPendingWidths() {
    widthsQueued_ = false;
    const QHash<int, int> pending = std::exchange(pendingWidths_, {});
    bool currentGrew = false;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it.key() >= model_->columnCount() || it.value() <= columnWidth(it.key())) continue;
        setColumnWidth(it.key(), it.value());
        currentGrew = currentGrew || it.key() == currentIndex().column();
    }
    // A jump scrolled to the current cell before it grew; keep it in view.
    if (currentGrew) scrollTo(currentIndex());
}

void LogTableView::applyTableWidths() {
    pendingWidths_.clear();
    if (!model_->table()) return;
    // Every section takes the default in one pass; then only the columns every table has
    // differ. Set one by one, each width would cost the header a pass over all sections.
    QHeaderView* header = horizontalHeader();
    header->setDefaultSectionSize(kGrownWidth);
    const int wide = std::min(model_->columnCount(), LogTable::kMinColumns - 1);
    for (int c = 0; c < wide; ++c)
        header->resizeSection(c, startWidth(LogTableModel::tableColumn(c)));
    horizontalHeader()->setVisible(model_->hasHeaderRow());
    // The point numbers are column 0 of the log table and start as wide as the others.
    verticalHeader()->setMinimumWidth(startWidth(0));
}

void LogTableView::keyPressEvent(QKeyEvent* event) {
    userMove_ = true;
    QTableView::keyPressEvent(event);
    userMove_ = false;
}

void LogTableView::mousePressEvent(QMouseEvent* event) {
    userMove_ = true;
    QTableView::mousePressEvent(event);
    userMove_ = false;
}

void LogTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Qt also sets a current cell of its own (focus, a new model): that selects nothing.
    if (userMove_ && current.isValid())
        emit currentCellChanged(model_->tableRow(current.row()),
                                LogTableModel::tableColumn(current.column()));
}

QString LogTableView::hintForColumn(int modelColumn) const {
    const QString name = model_->headerData(modelColumn, Qt::Horizontal).toString();
    const QString hint =
        hints_ ? QString::fromStdString(hints_->HeaderHint(name.toStdString())) : QString();
    // The header shows the name cut to the column's width; the tip gives it whole.
    return hint.isEmpty() ? name : name + QLatin1Char(':') + hint;
}

void LogTableView::showHeaderHint(const QPoint& headerPos) {
    QHeaderView* header = horizontalHeader();
    const int column = header->logicalIndexAt(headerPos);
    if (column < 0 || column == lastHintedColumn_) return;
    lastHintedColumn_ = column;
    const QString hint = hintForColumn(column);
    // The tip stays while the mouse is over the same header section.
    const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                        header->height());
    QToolTip::showText(header->viewport()->mapToGlobal(QPoint(headerPos.x(), kHintY)), hint,
                       header->viewport(), section);
}

bool LogTableView::eventFilter(QObject* watched, QEvent* event) {
    QHeaderView* header = horizontalHeader();
    if (watched == header->viewport() && event->type() == QEvent::MouseMove)
        showHeaderHint(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QTableView::eventFilter(watched, event);
}

}  // namespace ts
