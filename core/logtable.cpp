#include "logtable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ts {

namespace {
// Chunks start small and double up to these, so a small table stays small.
constexpr size_t kPoolChunkCells = (1u << 20) / 6;  // about 1 MB of cells
constexpr size_t kFirstPoolChunkCells = 1024;
constexpr size_t kArenaChunkBytes = 256u << 10;
constexpr size_t kFirstArenaChunkBytes = 4096;
constexpr uint32_t kFirstRowCells = 16;
}  // namespace

// ---- cell pool ----------------------------------------------------------------------------

LogTable::Cell* LogTable::CellPool::allocate(size_t count) {
    if (chunks_.empty() || size_ - used_ < count) {
        const size_t next =
            chunks_.empty() ? kFirstPoolChunkCells : std::min(size_ * 2, kPoolChunkCells);
        size_ = std::max(next, count);
        chunks_.push_back(std::make_unique<Cell[]>(size_));
        used_ = 0;
    }
    Cell* p = chunks_.back().get() + used_;
    used_ += count;
    return p;
}

bool LogTable::CellPool::extend(const Row& row, size_t capacity) {
    if (chunks_.empty() || row.cells + row.capacity != chunks_.back().get() + used_) return false;
    const size_t begin = static_cast<size_t>(row.cells - chunks_.back().get());
    if (begin + capacity > size_) return false;
    used_ = begin + capacity;
    return true;
}

void LogTable::CellPool::trim(Row& row) {
    if (chunks_.empty() || row.cells + row.capacity != chunks_.back().get() + used_) return;
    used_ -= row.capacity - row.length;
    row.capacity = row.length;
}

void LogTable::CellPool::clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    used_ = size_ = 0;
}

// ---- text arena ---------------------------------------------------------------------------

uint32_t LogTable::TextArena::add(std::string_view text, bool withLength) {
    const size_t need = text.size() + (withLength ? sizeof(uint32_t) : 0);
    if (room_ < need) {
        const size_t next =
            chunks_.empty() ? kFirstArenaChunkBytes : std::min(chunkSize_ * 2, kArenaChunkBytes);
        const size_t size = std::max(next, need);
        chunkSize_ = next;
        const uint32_t base = chunks_.empty() ? 0 : end_ + static_cast<uint32_t>(room_);
        if (size_t{base} + size > kMaxOffset)
            throw std::length_error("log table text exceeds 2 GB");
        chunks_.push_back({base, std::make_unique<char[]>(size)});
        end_ = base;
        room_ = size;
    }
    const uint32_t offset = end_;
    char* p = chunks_.back().data.get() + (offset - chunks_.back().base);
    if (withLength) {
        const auto len = static_cast<uint32_t>(text.size());
        std::memcpy(p, &len, sizeof len);
        p += sizeof len;
    }
    std::memcpy(p, text.data(), text.size());
    end_ += static_cast<uint32_t>(need);
    room_ -= need;
    return offset;
}

const char* LogTable::TextArena::at(uint32_t offset) const {
    const auto it = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                                     [](uint32_t o, const Chunk& c) { return o < c.base; });
    const Chunk& chunk = *std::prev(it);
    return chunk.data.get() + (offset - chunk.base);
}

void LogTable::TextArena::clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    end_ = 0;
    room_ = 0;
    chunkSize_ = 0;
}

// ---- table --------------------------------------------------------------------------------

LogTable::LogTable() { reset(); }

void LogTable::reset() {
    rows_.clear();
    rows_.shrink_to_fit();
    pool_.clear();
    arena_.clear();
    buffer_ = TextBuffer();
    topRow_ = -1;
    columns_ = 0;
    fixedRows_ = 0;
    widths_.clear();
    header_.clear();
    header_.shrink_to_fit();
    setColumnCount(kMinColumns);
    setRowCount(1);
}

void LogTable::setColumnCount(int columns) {
    columns = std::max(columns, 1);
    if (columns < columns_) {
        for (Row& r : rows_) r.length = std::min(r.length, static_cast<uint32_t>(columns));
    }
    widths_.erase(widths_.lower_bound(columns), widths_.end());
    columns_ = columns;
}

void LogTable::setRowCount(int rows) {
    rows = std::max(rows, 1);
    if (topRow_ >= rows) topRow_ = -1;
    rows_.resize(static_cast<size_t>(rows));
}

LogTable::Cell* LogTable::slot(int column, int row) {
    Row& r = rows_[static_cast<size_t>(row)];
    const auto need = static_cast<uint32_t>(column) + 1;
    if (need > r.capacity) {
        // Rows are mostly as long as the one before; the pool takes back what is not used.
        uint32_t capacity = std::max({need, r.capacity * 2, kFirstRowCells});
        if (r.capacity == 0 && row > 1) capacity = std::max(capacity, rows_[row - 1].length);
        if (row == 0) {
            header_.resize(capacity);
            r.cells = header_.data();
        } else if (row != topRow_ || !pool_.extend(r, capacity)) {
            // A row's first cells: the row written before is done and gives back its room.
            // (Rows 0 and 1 grow side by side while the header is read, so only then.)
            if (r.capacity == 0 && topRow_ >= 0 && topRow_ != row)
                pool_.trim(rows_[static_cast<size_t>(topRow_)]);
            Cell* moved = pool_.allocate(capacity);
            std::copy_n(r.cells, r.length, moved);
            r.cells = moved;
            topRow_ = row;
        }
        r.capacity = capacity;
    }
    if (need > r.length) {
        std::fill(r.cells + r.length, r.cells + need, Cell{});
        r.length = need;
    }
    return r.cells + column;
}

std::string_view LogTable::cell(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rowCount()) return {};
    const Row& r = rows_[static_cast<size_t>(row)];
    if (static_cast<uint32_t>(column) >= r.length) return {};
    const Cell& c = r.cells[column];
    if (c.length == 0) return {};
    if (c.length == kLongText) {  // a long text of the file image: its place is in the arena
        uint32_t place[2];
        std::memcpy(place, arena_.at(c.offset), sizeof place);
        return {buffer_.data() + place[0], place[1]};
    }
    if (!(c.length & kArenaBit)) return {buffer_.data() + c.offset, c.length};
    const uint16_t len = c.length & ~kArenaBit;
    const char* text = arena_.at(c.offset);
    if (len != kLongText) return {text, len};
    uint32_t longLen;
    std::memcpy(&longLen, text, sizeof longLen);
    return {text + sizeof longLen, longLen};
}

void LogTable::setCell(int column, int row, std::string_view text) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rowCount()) return;
    if (text.empty()) {
        // An empty cell past the row's end is what the row already reads.
        if (static_cast<uint32_t>(column) < rows_[static_cast<size_t>(row)].length)
            *slot(column, row) = Cell{};
        return;
    }
    const bool isLong = text.size() >= kLongText;
    const uint32_t offset = arena_.add(text, isLong);
    Cell* c = slot(column, row);
    c->offset = offset;
    c->length = isLong ? (kLongText | kArenaBit) : (static_cast<uint16_t>(text.size()) | kArenaBit);
}

void LogTable::setCellInBuffer(int column, int row, std::string_view text) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rowCount()) return;
    const char* base = buffer_.data();
    if (text.empty() || !base || text.data() < base ||
        text.data() + text.size() > base + buffer_.size()) {
        setCell(column, row, text);
        return;
    }
    const auto offset = static_cast<uint32_t>(text.data() - base);
    if (text.size() >= kLongText) {
        // Not copied: a 50 MB value would cost 50 MB more.
        const uint32_t place[2] = {offset, static_cast<uint32_t>(text.size())};
        const uint32_t at = arena_.add({reinterpret_cast<const char*>(place), sizeof place}, false);
        Cell* c = slot(column, row);
        c->offset = at;
        c->length = kLongText;
        return;
    }
    Cell* c = slot(column, row);
    c->offset = offset;
    c->length = static_cast<uint16_t>(text.size());
}

void LogTable::adoptBuffer(TextBuffer buffer) {
    if (buffer.size() > kMaxOffset) throw std::length_error("file exceeds 2 GB");
    buffer_ = std::move(buffer);
}

namespace {
int defaultWidth(int column) {
    return column < LogTable::kMinColumns ? LogTable::kDefaultWidth : LogTable::kGrownWidth;
}
}  // namespace

int LogTable::columnWidth(int column) const {
    if (column < 0 || column >= columns_) return kDefaultWidth;
    const auto it = widths_.find(column);
    return it == widths_.end() ? defaultWidth(column) : it->second;
}

void LogTable::setColumnWidth(int column, int pixels) {
    if (column < 0 || column >= columns_) return;
    if (pixels == defaultWidth(column))
        widths_.erase(column);
    else
        widths_[column] = pixels;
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
