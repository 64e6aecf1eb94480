/*
 * Bounds the selected cell to the size last given to reset(), and stores row and column before
 * changed() goes out, so that listeners read the new values.
 */
#include "rowselection.h"

#include <algorithm>

namespace ts {

void RowSelection::reset(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    row_ = -1;
    column_ = 1;
}

int RowSelection::clamped(int column) const {
    // With 0 or 1 columns the upper bound would fall below 1, which std::clamp does not allow; the
    // inner max keeps it at 1.
    return std::clamp(column, 1, std::max(1, columns_ - 1));
}

void RowSelection::select(int row, int column, SelectionOrigin origin) {
    emit requested(origin);
    if (row < 1 || row >= rows_) return;
    row_ = row;
    column_ = clamped(column == -1 ? column_ : column);
    emit changed(row_, column_, origin);
}

void RowSelection::moveColumn(int column) {
    column_ = clamped(column);
    emit columnMoved(row_, column_);
}

}  // namespace ts
