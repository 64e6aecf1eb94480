#include "logtable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ts {

LogTable::LogTable() { reset(); }

void LogTable::reset() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    arena_.clear();
    arena_.shrink_to_fit();
    buffer_ = TextBuffer();
    rows_ = 0;
    columns_ = 0;
    stride_ = 0;
    fixedRows_ = 0;
    widths_.clear();
    setColumnCount(kMinColumns);
    setRowCount(1);
}

void LogTable::restride(int stride) {
    for (auto& block : blocks_) {
        auto moved = std::make_unique<Cell[]>(static_cast<size_t>(kBlockRows) * stride);
        const int keep = std::min(stride, stride_);
        for (int r = 0; r < kBlockRows; ++r)
            std::copy_n(block.get() + static_cast<size_t>(r) * stride_, keep,
                        moved.get() + static_cast<size_t>(r) * stride);
        block = std::move(moved);
    }
    stride_ = stride;
}

void LogTable::setColumnCount(int columns) {
    columns = std::max(columns, 1);
    // Geometric growth keeps widening linear; compact() trims the room once the header is done.
    if (columns > stride_) restride(std::max(columns, stride_ * 2));
    if (columns < columns_) {
        for (int r = 0; r < rows_; ++r)
            std::fill_n(cellPtr(columns, r), columns_ - columns, Cell{});
    }
    widths_.resize(static_cast<size_t>(columns));
    for (int c = columns_; c < columns; ++c)
        widths_[c] = c < kMinColumns ? kDefaultWidth : kGrownWidth;
    columns_ = columns;
}

void LogTable::compact() {
    if (stride_ > columns_) restride(columns_);
}

void LogTable::setRowCount(int rows) {
    rows = std::max(rows, 1);
    const size_t blocks = (static_cast<size_t>(rows) + kBlockRows - 1) >> kBlockShift;
    if (rows < rows_) {
        // Cells past the new end must read empty when the table grows again.
        for (int r = rows; r < rows_ && (static_cast<size_t>(r) >> kBlockShift) < blocks; ++r)
            std::fill_n(cellPtr(0, r), stride_, Cell{});
        rows_ = rows;  // cellPtr checks against rows_
        blocks_.resize(blocks);
        return;
    }
    while (blocks_.size() < blocks)
        blocks_.push_back(std::make_unique<Cell[]>(static_cast<size_t>(kBlockRows) * stride_));
    rows_ = rows;
}

const LogTable::Cell* LogTable::cellPtr(int column, int row) const {
    return blocks_[static_cast<size_t>(row) >> kBlockShift].get() +
           static_cast<size_t>(row & (kBlockRows - 1)) * stride_ + column;
}

LogTable::Cell* LogTable::cellPtr(int column, int row) {
    return const_cast<Cell*>(std::as_const(*this).cellPtr(column, row));
}

std::string_view LogTable::cell(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return {};
    const Cell& c = *cellPtr(column, row);
    if (c.length == 0) return {};
    if (!(c.length & kArenaBit)) return {buffer_.data() + c.offset, c.length};
    const uint16_t len = c.length & ~kArenaBit;
    if (len != kLongText) return {arena_.data() + c.offset, len};
    uint32_t longLen;
    std::memcpy(&longLen, arena_.data() + c.offset, sizeof longLen);
    return {arena_.data() + c.offset + sizeof longLen, longLen};
}

void LogTable::setCell(int column, int row, std::string_view text) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    Cell* c = cellPtr(column, row);
    if (text.empty()) {
        *c = Cell{};
        return;
    }
    const bool isLong = text.size() >= kLongText;
    if (arena_.size() + text.size() + 4 > kMaxOffset)
        throw std::length_error("log table text exceeds 2 GB");
    c->offset = static_cast<uint32_t>(arena_.size());
    if (isLong) {
        const auto len = static_cast<uint32_t>(text.size());
        arena_.append(reinterpret_cast<const char*>(&len), sizeof len);
        c->length = kLongText | kArenaBit;
    } else {
        c->length = static_cast<uint16_t>(text.size()) | kArenaBit;
    }
    arena_.append(text);
}

void LogTable::setCellInBuffer(int column, int row, std::string_view text) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    Cell* c = cellPtr(column, row);
    const char* base = buffer_.data();
    if (text.empty() || text.size() >= kLongText || !base || text.data() < base ||
        text.data() + text.size() > base + buffer_.size()) {
        setCell(column, row, text);
        return;
    }
    c->offset = static_cast<uint32_t>(text.data() - base);
    c->length = static_cast<uint16_t>(text.size());
}

void LogTable::adoptBuffer(TextBuffer buffer) {
    if (buffer.size() > kMaxOffset) throw std::length_error("file exceeds 2 GB");
    buffer_ = std::move(buffer);
}

void LogTable::appendRows(LogTable& from) {
    const int first = rows_;
    setRowCount(rows_ + from.rowCount() - 1);
    const int columns = std::min(columns_, from.columnCount());
    for (int r = 1; r < from.rowCount(); ++r) {
        const int row = first + r - 1;
        setCell(0, row, std::to_string(row));
        for (int c = 1; c < columns; ++c) setCell(c, row, from.cell(c, r));
    }
    from.reset();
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

}  // namespace ts
