#include "flightcheckdock.h"

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>

#include "checkstyle.h"
#include "rowselection.h"
#include "shownlog.h"

namespace ts {
namespace {
// Pixels asked for at the first show: the three fixed columns take 50 + 150 + 70 = 270, and the
// stretched finding column gets about the rest.
constexpr int kWidth = 560;
}

// Copies the checks, so the pointer need only be valid during the call. The reset makes attached
// views drop their old indexes and read the row count again.
void FlightCheckModel::setCheck(const FlightCheck* check) {
    beginResetModel();
    results_ = check ? check->checks : std::vector<CheckResult>();
    endResetModel();
}

int FlightCheckModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int FlightCheckModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FlightCheckModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CheckResult& r = result(index.row());
    // Only colour and font are settled here; the verdict's other roles go on to the general code
    // below.
    if (index.column() == VerdictColumn) {
        if (role == Qt::ForegroundRole) return VerdictColour(r.verdict);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
    }
    if (role == Qt::ToolTipRole && index.column() == FindingColumn)
        return QString::fromStdString(r.finding);
    if (role == Qt::TextAlignmentRole && index.column() == ValueColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case VerdictColumn:
            return QString::fromLatin1(CheckVerdictName(r.verdict));
        case TitleColumn:
            return QString::fromStdString(r.title);
        case ValueColumn:
            return CheckValueText(r);
        case FindingColumn:
            return QString::fromStdString(r.finding);
        default:
            return {};
    }
}

QVariant FlightCheckModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In the order of the Column enum, which indexes this array; a new column needs its name at
    // the same place.
    static const char* const names[] = {"Verdict", "Check", "Value", "Finding"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

FlightCheckDock::FlightCheckDock(const ShownLog& shown, RowSelection& selection, QWidget* parent)
    : QDockWidget(QStringLiteral("Flight check"), parent), shown_(shown), selection_(selection) {
    // QMainWindow's saveState() and restoreState() find a dock by its object name, so changing it
    // loses the stored position.
    setObjectName(QStringLiteral("flightCheck"));
    toggleViewAction()->setShortcut(QKeySequence(Qt::Key_F9));
    model_ = new FlightCheckModel(this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(FlightCheckModel::VerdictColumn, 50);
    view_->setColumnWidth(FlightCheckModel::TitleColumn, 150);
    view_->setColumnWidth(FlightCheckModel::ValueColumn, 70);
    setWidget(view_);
    connect(view_, &QTableView::clicked, this, &FlightCheckDock::choose);
    connect(view_, &QTableView::activated, this, &FlightCheckDock::choose);

    // A failed load leaves the shown log, and with it its checks.
    connect(&shown_, &ShownLog::logAboutToChange, model_, [this] { model_->setCheck(nullptr); });
    // The log may have no check; the model then gets null and stays empty.
    connect(&shown_, &ShownLog::logChanged, model_, [this] {
        const auto& check = shown_.log().check;
        model_->setCheck(check ? &*check : nullptr);
    });
}

void FlightCheckDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // Set at the first show even when no resize follows, so a dock that first appears floating is
    // not resized later either.
    if (sized_) return;
    sized_ = true;
    // The first time wide enough beside the table for the verdict, the title, the value and
    // some of the finding (its tooltip holds all of it); after that as the user left it.
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    // The resize waits for the next turn of the event loop, after this show has been handled. With
    // the dock as context, the call is dropped if the dock is destroyed before that.
    if (window && !isFloating())
        QTimer::singleShot(
            0, this, [this, window] { window->resizeDocks({this}, {kWidth}, Qt::Horizontal); });
}

void FlightCheckDock::choose(const QModelIndex& index) {
    if (!index.isValid()) return;
    const CheckResult& r = model_->result(index.row());
    // Rows count from 1, so 0 means the result points nowhere and the selection stays as it is.
    // The column may be -1 while the row is still selected.
    if (const int row = CheckRow(r))
        selection_.select(row, CheckColumn(shown_.table(), r), SelectionOrigin::FlightCheck);
}

}  // namespace ts
