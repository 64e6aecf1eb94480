#include "logtable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "largememory.h"
#include "numbertext.h"

namespace ts {

namespace {
// Chunks start small and double up to this, so a small table stays small; tables of one load
// each leave at most one chunk's rest unused.
constexpr size_t kPoolChunkCells = 16384;
constexpr size_t kFirstPoolChunkCells = 1024;
constexpr uint32_t kFirstRowCells = 16;
// Store blocks: a small first one, then large ones that can take huge pages.
constexpr size_t kFirstBlockBytes = 768u << 10;
constexpr size_t kBlockBytes = 8u << 20;
}  // namespace

// ---- store --------------------------------------------------------------------------------

class LogTable::Store {
  public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        for (const Block& b : blocks_) UnmapLarge(b.data, b.size);
        for (const Block& b : singles_) UnmapLarge(b.data, b.size);
    }

    // Any thread: `bytes` of memory not handed out before (since the last rewind), 16-byte
    // aligned; its content is undefined.
    char* carve(size_t bytes) {
        bytes = (bytes + 15) & ~size_t{15};
        std::lock_guard lock(m_);
        if (bytes > kBlockBytes / 4) return map(singles_, bytes);  // the block keeps its rest
        while (room_ < bytes) {
            if (next_ == blocks_.size())
                map(blocks_, blocks_.empty() ? kFirstBlockBytes : kBlockBytes);
            cur_ = blocks_[next_].data;
            room_ = blocks_[next_].size;
            ++next_;
        }
        char* p = cur_;
        cur_ += bytes;
        room_ -= bytes;
        return p;
    }

    // Any thread: gives back what carve() mapped for `p` alone; other memory stays until the
    // store is rewound.
    void release(const void* p) {
        std::lock_guard lock(m_);
        const auto it = std::find_if(singles_.begin(), singles_.end(),
                                     [p](const Block& b) { return b.data == p; });
        if (it == singles_.end()) return;
        UnmapLarge(it->data, it->size);
        singles_.erase(it);
    }

    // Any thread: the first of `count` consecutive page numbers of the arenas.
    uint32_t pages(uint32_t count) { return nextPage_.fetch_add(count); }

    // No table holds any of the memory now: it is handed out again from the start, without
    // the cost of fresh pages.
    void rewind() {
        std::lock_guard lock(m_);
        for (const Block& b : singles_) UnmapLarge(b.data, b.size);
        singles_.clear();
        next_ = 0;
        cur_ = nullptr;
        room_ = 0;
        nextPage_ = 0;
    }

  private:
    struct Block {
        char* data;
        size_t size;
    };

    static char* map(std::vector<Block>& list, size_t size) {
        size = LargeSize(size);
        list.reserve(list.size() + 1);  // no mapping lost if the list cannot grow
        list.push_back({MapLarge(size), size});
        return list.back().data;
    }

    std::mutex m_;
    std::vector<Block> blocks_;   // carved in turn
    std::vector<Block> singles_;  // one large text or row each
    size_t next_ = 0;             // the block carved after the current one
    char* cur_ = nullptr;
    size_t room_ = 0;
    std::atomic<uint32_t> nextPage_{0};
};

// ---- cell pool ----------------------------------------------------------------------------

LogTable::Cell* LogTable::CellPool::allocate(Store& store, size_t count) {
    if (!chunk_ || size_ - used_ < count) {
        const size_t next = !chunk_ ? kFirstPoolChunkCells : std::min(size_ * 2, kPoolChunkCells);
        size_ = std::max(next, count);
        chunk_ = reinterpret_cast<Cell*>(store.carve(size_ * sizeof(Cell)));
        used_ = 0;
    }
    Cell* p = chunk_ + used_;
    used_ += count;
    return p;
}

bool LogTable::CellPool::extend(const Row& row, size_t capacity) {
    if (!chunk_ || row.cells + row.capacity != chunk_ + used_) return false;
    const size_t begin = static_cast<size_t>(row.cells - chunk_);
    if (begin + capacity > size_) return false;
    used_ = begin + capacity;
    return true;
}

void LogTable::CellPool::trim(Row& row) {
    if (!chunk_ || row.cells + row.capacity != chunk_ + used_) return;
    used_ -= row.capacity - row.length;
    row.capacity = row.length;
}

bool LogTable::CellPool::holdsAlone(const Row& row) const {
    return chunk_ && row.cells == chunk_ && used_ == row.capacity;
}

void LogTable::CellPool::clear() {
    chunk_ = nullptr;
    used_ = size_ = 0;
}

// ---- text arena ---------------------------------------------------------------------------

char* LogTable::TextArena::add(Store& store, size_t size, uint32_t& address) {
    if (room_ < size) {
        const size_t pages = std::max<size_t>((size + kPageBytes - 1) >> kPageShift, 1);
        const uint32_t first = store.pages(static_cast<uint32_t>(pages));
        if ((uint64_t{first} + pages) << kPageShift > uint64_t{kMaxOffset} + 1)
            throw std::length_error("log table text exceeds 2 GB");
        char* block = store.carve(pages * kPageBytes);
        if (pages_.size() < first + pages) pages_.resize(first + pages, nullptr);
        for (size_t i = 0; i < pages; ++i) pages_[first + i] = block + i * kPageBytes;
        free_ = block;
        freeAddress_ = first << kPageShift;
        room_ = pages * kPageBytes;
    }
    char* p = free_;
    address = freeAddress_;
    free_ += size;
    freeAddress_ += static_cast<uint32_t>(size);
    room_ -= size;
    return p;
}

void LogTable::TextArena::adopt(TextArena& other) {
    if (pages_.size() < other.pages_.size()) pages_.resize(other.pages_.size(), nullptr);
    for (size_t i = 0; i < other.pages_.size(); ++i)
        if (other.pages_[i]) pages_[i] = other.pages_[i];
    other.clear();
}

void LogTable::TextArena::clear() {
    pages_.clear();
    pages_.shrink_to_fit();
    free_ = nullptr;
    freeAddress_ = 0;
    room_ = 0;
}

// ---- table --------------------------------------------------------------------------------

LogTable::LogTable() { reset(); }

LogTable::Store& LogTable::store() {
    // A table moved from has none until it is written again.
    if (!store_) store_ = std::make_shared<Store>();
    return *store_;
}

void LogTable::reset() {
    rows_.clear();
    rows_.shrink_to_fit();
    store_ = std::make_shared<Store>();
    clear();
}

void LogTable::clearForReuse() {
    rows_.clear();
    if (store_.use_count() == 1)
        store_->rewind();
    else
        store_ = std::make_shared<Store>();
    clear();
}

void LogTable::clear() {
    pool_.clear();
    arena_.clear();
    buffer_ = TextBuffer();
    topRow_ = -1;
    columns_ = 0;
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
    columns_ = columns;
}

void LogTable::setRowCount(int rows) {
    rows = std::max(rows, 1);
    if (topRow_ >= rows) topRow_ = -1;
    rows_.resize(static_cast<size_t>(rows));
}

void LogTable::reserveRows(int rows) { rows_.reserve(static_cast<size_t>(std::max(rows, 1))); }

LogTable::Cell* LogTable::grownSlot(int column, int row) {
    Row& r = rows_[static_cast<size_t>(row)];
    const auto need = static_cast<uint32_t>(column) + 1;
    if (need > r.capacity) {
        // Rows are mostly as long as the one before; the pool takes back what is not used.
        uint32_t capacity = std::max({need, r.capacity * 2, kFirstRowCells});
        if (r.capacity == 0 && row > 1) capacity = std::max(capacity, rows_[row - 1].length);
        if (row == 0) {
            // The header grows beside row 1 while it is read: apart, old room goes back, and
            // room is only written where cells are.
            header_.resize(need);
            r.cells = header_.data();
            capacity = need;
        } else if (row != topRow_ || !pool_.extend(r, capacity)) {
            // A row's first cells: the row written before is done and gives back its room.
            // (Rows 0 and 1 grow side by side while the header is read, so only then.)
            if (r.capacity == 0 && topRow_ >= 0 && topRow_ != row)
                pool_.trim(rows_[static_cast<size_t>(topRow_)]);
            // A wide row that had a mapping of its own gives it back once it has moved.
            Cell* const old = pool_.holdsAlone(r) ? r.cells : nullptr;
            Cell* moved = pool_.allocate(store(), capacity);
            std::copy_n(r.cells, r.length, moved);
            if (old) store().release(old);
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
    return textOf(r.cells[column]);
}

std::string_view LogTable::longFileText(const Cell& c) const {
    // A long text of the file image: its place is in the arena.
    uint32_t place[2];
    std::memcpy(place, arena_.at(c.offset), sizeof place);
    return {buffer_.data() + place[0], place[1]};
}

char* LogTable::setArenaSpace(int column, int row, size_t length) {
    const bool isLong = length >= kLongText;
    uint32_t address = 0;
    char* p = arena_.add(store(), length + (isLong ? sizeof(uint32_t) : 0), address);
    Cell* c = slot(column, row);
    c->offset = address;
    if (isLong) {
        const auto len = static_cast<uint32_t>(length);
        std::memcpy(p, &len, sizeof len);
        p += sizeof len;
        c->length = kLongText | kArenaBit;
    } else {
        c->length = static_cast<uint16_t>(length) | kArenaBit;
    }
    return p;
}

void LogTable::setCell(int column, int row, std::string_view text) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rowCount()) return;
    if (text.empty()) {
        // An empty cell past the row's end is what the row already reads.
        if (static_cast<uint32_t>(column) < rows_[static_cast<size_t>(row)].length)
            *slot(column, row) = Cell{};
        return;
    }
    std::memcpy(setCellSpace(column, row, text.size()), text.data(), text.size());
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
        uint32_t at = 0;
        std::memcpy(arena_.add(store(), sizeof place, at), place, sizeof place);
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

void LogTable::shareStore(LogTable& other) {
    pool_.clear();
    arena_.clear();
    other.store();
    store_ = other.store_;
}

void LogTable::appendRows(LogTable& from) {
    const int first = rowCount();
    arena_.adopt(from.arena_);
    rows_.insert(rows_.end(), from.rows_.begin() + 1, from.rows_.end());
    if (from.columns_ > columns_) setColumnCount(from.columns_);
    numberRows(first, first);
    from.reset();
}

void LogTable::numberRows(int from, int number) {
    std::string text;
    for (int row = std::max(from, 0); row < rowCount(); ++row, ++number) {
        text.clear();
        AppendInteger(text, number);
        setCell(0, row, text);
    }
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
    const Row& header = rows_.front();
    // An empty name also matches the cells past the header's end, which read as empty.
    if (!name.empty()) to = std::min(to, static_cast<int>(header.length) - 1);
    int found = -1;
    for (int c = from; c <= to; ++c) {
        // A log may have millions of columns: most differ in their length, which the cell holds.
        if (!name.empty()) {
            const Cell& h = header.cells[c];
            const uint16_t length = h.length & ~kArenaBit;
            if (length != kLongText && length != name.size()) continue;
        }
        const std::string_view h = cell(c, 0);
        if (cs == Case::Sensitive ? h == name : equalNoCase(h, name)) {
            found = c;
            if (match == Match::First) break;
        }
    }
    return found;
}

}  // namespace ts
