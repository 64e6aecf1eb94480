/*
 * Paints from one cellView call, which yields text and background together, instead of asking
 * data() role by role. Columns widen as their cells come to be painted, since the width is checked
 * after each cell is drawn.
 */
#include "logcelldelegate.h"

#include <QPainter>

#include "logtablemodel.h"
#include "logtableview.h"

namespace ts {

LogCellDelegate::LogCellDelegate(LogTableView* view) : QStyledItemDelegate(view), view_(view) {}

void LogCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const auto* model = qobject_cast<const LogTableModel*>(index.model());
    // An index from another model, such as a proxy, paints nothing.
    if (!model) return;
    const LogTableModel::CellView cell =
        model->cellView(LogTableModel::tableColumn(index.column()), model->tableRow(index.row()));
    painter->save();
    painter->fillRect(option.rect, QColor::fromRgb(static_cast<QRgb>(cell.background)));
    if (option.state & QStyle::State_HasFocus) {
        // The current cell, so the kept column of row selections is visible.
        painter->setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
        // A one-pixel pen draws drawRect's right and bottom edges one pixel outside the rectangle,
        // so it is shrunk to stay within the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    painter->setClipRect(option.rect);
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, cell.text);
    painter->restore();

    const int textWidth = option.fontMetrics.horizontalAdvance(cell.text);
    // A text 95 pixels wide in a column of 80 asks for 115.
    if (textWidth > view_->columnWidth(index.column()))
        view_->requestColumnWidth(index.column(), textWidth + kWidthMargin);
}

}  // namespace ts
