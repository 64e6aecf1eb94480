#pragma once
// Paints a value cell: its background and its (decoded) text, black and centred, and asks
// the view to widen the column when the text does not fit.
#include <QStyledItemDelegate>

namespace ts {

class LogTableView;

class LogCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kWidthMargin = 20;

    explicit LogCellDelegate(LogTableView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    LogTableView* view_;
};

}  // namespace ts
