#include "logtable.h"

#include <algorithm>
#include <stdexcept>

namespace ts {

LogTable::LogTable() { reset(); }

void LogTable::reset() {
    cells_.clear();
    cells_.shrink_to_fit();
    arena_.clear();
    arena_.shrink_to_fit();
    buffer_.reset();
    bufferSize_ = 0;
    rows_ = 0;
    columns_ = 0;
    stride_ = 0;
    fixedRows_ = 0;
    widths_.clear();
    setColumnCount(kMinColumns);
    setRowCount(1);
}

void LogTable::restride(int stride) {
    std::vector<Cell> moved(static_cast<size_t>(rows_) * stride);
    const int keep = std::min(stride, stride_);
    for (int r = 0; r < rows_; ++r)
        std::copy_n(cells_.begin() + static_cast<size_t>(r) * stride_, keep,
                    moved.begin() + static_cast<size_t>(r) * stride);
    cells_ = std::move(moved);
    stride_ = stride;
}

void LogTable::setColumnCount(int columns) {
    columns = std::max(columns, 1);
    // While the header is built the table is tiny: keep the stride exact. Later widening of a
    // long table grows geometrically so that it stays linear.
    if (columns > stride_) restride(rows_ <= 2 ? columns : std::max(columns, stride_ * 2));
    if (columns < columns_) {
        for (int r = 0; r < rows_; ++r)
            std::fill_n(cells_.begin() + static_cast<size_t>(r) * stride_ + columns,
                        columns_ - columns, Cell{});
    }
    widths_.resize(static_cast<size_t>(columns));
    for (int c = columns_; c < columns; ++c) widths_[c] = c < kMinColumns ? kDefaultWidth : kGrownWidth;
    columns_ = columns;
}

void LogTable::setRowCount(int rows) {
    rows = std::max(rows, 1);
    cells_.resize(static_cast<size_t>(rows) * stride_);
    if (rows < rows_) std::fill(cells_.begin() + static_cast<size_t>(rows) * stride_, cells_.end(), Cell{});
    rows_ = rows;
}

void LogTable::reserveRows(int rows) {
    if (rows > rows_) cells_.reserve(static_cast<size_t>(rows) * stride_);
}

LogTable::Cell* LogTable::cellPtr(int column, int row) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
    return &cells_[static_cast<size_t>(row) * stride_ + column];
}

std::string_view LogTable::cell(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return {};
    const Cell& c = cells_[static_cast<size_t>(row) * stride_ + column];
    const uint32_t len = c.length & ~kArenaBit;
    if (len == 0) return {};
    const char* base = (c.length & kArenaBit) ? arena_.data() : buffer_.get();
    return {base + c.offset, len};
}

void LogTable::setCell(int column, int row, std::string_view text) {
    Cell* c = cellPtr(column, row);
    if (!c) return;
    if (text.empty()) {
        *c = Cell{};
        return;
    }
    if (arena_.size() + text.size() >= kArenaBit || text.size() >= kArenaBit)
        throw std::length_error("log table text exceeds 2 GB");
    c->offset = static_cast<uint32_t>(arena_.size());
    c->length = static_cast<uint32_t>(text.size()) | kArenaBit;
    arena_.append(text);
}

void LogTable::setCellInBuffer(int column, int row, std::string_view text) {
    Cell* c = cellPtr(column, row);
    if (!c) return;
    const char* base = buffer_.get();
    if (text.empty() || !base || text.data() < base || text.data() + text.size() > base + bufferSize_) {
        setCell(column, row, text);
        return;
    }
    c->offset = static_cast<uint32_t>(text.data() - base);
    c->length = static_cast<uint32_t>(text.size());
}

void LogTable::adoptBuffer(std::unique_ptr<char[]> buffer, size_t size) {
    if (size >= kArenaBit) throw std::length_error("file exceeds 2 GB");
    buffer_ = std::move(buffer);
    bufferSize_ = size;
}

int LogTable::columnWidth(int column) const {
    if (column < 0 || column >= columns_) return kDefaultWidth;
    return widths_[column];
}

void LogTable::setColumnWidth(int column, int pixels) {
    if (column >= 0 && column < columns_) widths_[column] = pixels;
}

namespace {
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}
}  // namespace

int LogTable::findColumn(std::string_view name, int from, int to, Match match, Case cs) const {
    if (to < 0 || to >= columns_) to = columns_ - 1;
    from = std::max(from, 0);
    int found = -1;
    for (int c = from; c <= to; ++c) {
        const std::string_view h = cell(c, 0);
        if (cs == Case::Sensitive ? h == name : equalNoCase(h, name)) {
            found = c;
            if (match == Match::First) break;
        }
    }
    return found;
}

size_t LogTable::memoryUsed() const {
    return cells_.capacity() * sizeof(Cell) + arena_.capacity() + bufferSize_ +
           widths_.capacity() * sizeof(int);
}

}  // namespace ts
