#pragma once
// The in-memory log table: row 0 holds the column names, rows 1..N the track points,
// column 0 the point numbers. Written only by the reader during a load.
//
// Texts live in one adopted file buffer (cells refer to the file text in place) or in
// an arena owned by the table; a cell is six bytes, never a heap string. Memory follows
// what was written, not rows times columns: a hostile file cannot make it explode.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "largememory.h"
#include "textbuffer.h"

namespace ts {

class LogTable {
  public:
    static constexpr int kMinColumns = 10;

    enum class Match { First, Last };
    enum class Case { Sensitive, Insensitive };

    LogTable();
    LogTable(LogTable&&) noexcept = default;
    LogTable& operator=(LogTable&&) noexcept = default;
    LogTable(const LogTable&) = delete;
    LogTable& operator=(const LogTable&) = delete;

    // The empty table: header row only, 10 columns, no text of an earlier file.
    void reset();
    // The same, keeping the memory for the rows written next when no other table shares it:
    // for tables filled over and over.
    void clearForReuse();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return columns_; }
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void addRow() { setRowCount(rowCount() + 1); }
    // Room for this many rows before the row list has to move (a hint).
    void reserveRows(int rows);

    // Cells outside the table read as empty; writes outside it are dropped.
    std::string_view cell(int column, int row) const;
    // f(text) for the cells [from, to) of a row in column order, as cell() gives them, with
    // less work per cell: for passes over a whole table.
    template <class F>
    void forEachCell(int row, int from, int to, F&& f) const {
        from = std::max(from, 0);
        to = std::min(to, columns_);
        if (row < 0 || row >= rowCount() || from >= to) return;
        const Row& r = rows_[static_cast<size_t>(row)];
        const int stored = std::min(to, static_cast<int>(r.length));
        for (int c = from; c < stored; ++c) f(textOf(r.cells[c]));
        for (int c = std::max(from, stored); c < to; ++c) f(std::string_view());
    }
    void setCell(int column, int row, std::string_view text);
    // Room for a cell text of `length` bytes in the table's own store, to be filled by the
    // caller before the table is written again; null when the cell lies outside the table
    // or the length is 0.
    char* setCellSpace(int column, int row, size_t length) {
        if (column < 0 || row < 0 || column >= columns_ || row >= rowCount() || length == 0)
            return nullptr;
        if (length > kInlineBytes) return setArenaSpace(column, row, length);
        // Most values are this short: kept in the cell, they cost no arena bytes.
        Cell* c = slot(column, row);
        c->offset = 0;
        c->length = static_cast<uint16_t>(length) | kArenaBit;
        return reinterpret_cast<char*>(c);
    }
    // `text` must lie inside the buffer given to adoptBuffer; it is referred to, not copied.
    void setCellInBuffer(int column, int row, std::string_view text);
    // Takes ownership of the text that setCellInBuffer cells point into.
    void adoptBuffer(TextBuffer buffer);
    char* buffer() { return buffer_.data(); }
    size_t bufferSize() const { return buffer_.size(); }

    // Tables filled side by side for one load: this table, still empty, takes its memory from
    // the same store as `other`, so rows move between them without touching their cells.
    void shareStore(LogTable& other);
    // Moves rows 1.. of `from` (which shares this table's store) after the last row and
    // numbers them in column 0 with their new row numbers; `from` is left empty.
    void appendRows(LogTable& from);
    // Writes number, number + 1, ... into column 0 of rows from.. .
    void numberRows(int from, int number);

    // Column whose row-0 text equals name, searched in [from, to] (to < 0: last column).
    int findColumn(std::string_view name, int from = 0, int to = -1, Match match = Match::First,
                   Case cs = Case::Sensitive) const;

  private:
    // Six bytes a cell: a long log has millions of them.
#pragma pack(push, 2)
    struct Cell {
        uint32_t offset = 0;
        // Top bit: text in the arena, kLongText there: its length stored before it; up to
        // kInlineBytes there: the text is held in `offset` itself.
        // kLongText alone: a long text of the file image, whose place the arena holds.
        uint16_t length = 0;
    };
#pragma pack(pop)
    static constexpr size_t kInlineBytes = sizeof(uint32_t);
    static constexpr uint16_t kArenaBit = 0x8000u;
    static constexpr uint16_t kLongText = 0x7FFFu;
    static constexpr uint32_t kMaxOffset = 0x7FFFFFFFu;

    // A row holds the cells up to the last one written; the rest read as empty. So a wide
    // header costs nothing in the rows that do not reach it, and widening copies nothing.
    struct Row {
        Cell* cells = nullptr;
        uint32_t length = 0;
        uint32_t capacity = 0;
    };

    // The memory of the cells and texts of one load's tables, in large blocks (with huge
    // pages where the system allows): a long log otherwise costs a page fault every 4 KB.
    class Store;

    // Cells of every row, in chunks that never move; the row written last grows in place.
    class CellPool {
      public:
        Cell* allocate(Store& store, size_t count);
        // Grows the row at the pool's top in place when its chunk has room.
        bool extend(const Row& row, size_t capacity);
        // Gives back what the row at the pool's top does not use.
        void trim(Row& row);
        // The row is all that the current chunk holds.
        bool holdsAlone(const Row& row) const;
        void clear();

      private:
        Cell* chunk_ = nullptr;
        size_t used_ = 0, size_ = 0;
    };

    // Texts the file image does not hold, in pages that never move. An address is a page
    // number and the place in that page, so finding a text is one look-up. Tables that share
    // a store number their pages from one counter, so their addresses never collide.
    class TextArena {
      public:
        static constexpr int kPageShift = 15;
        static constexpr size_t kPageBytes = size_t{1} << kPageShift;

        // Room for `size` bytes; returns where to write and sets its address.
        char* add(Store& store, size_t size, uint32_t& address);
        const char* at(uint32_t address) const {
            return pages_[address >> kPageShift] + (address & (kPageBytes - 1));
        }
        // Takes over the pages of another arena of the same store.
        void adopt(TextArena& other);
        void clear();

      private:
        std::vector<char*> pages_;  // by page number; null: not this table's
        char* free_ = nullptr;      // the rest of the last page
        uint32_t freeAddress_ = 0;
        size_t room_ = 0;
    };

    Store& store();
    void clear();  // all but the rows and the store
    std::string_view textOf(const Cell& c) const {
        if (c.length == 0) return {};
        if (!(c.length & kArenaBit)) {
            if (c.length == kLongText) return longFileText(c);
            return {buffer_.data() + c.offset, c.length};
        }
        const uint16_t len = c.length & ~kArenaBit;
        if (len <= kInlineBytes) return {reinterpret_cast<const char*>(&c), len};
        const char* text = arena_.at(c.offset);
        if (len != kLongText) return {text, len};
        uint32_t longLen;
        std::memcpy(&longLen, text, sizeof longLen);
        return {text + sizeof longLen, longLen};
    }
    std::string_view longFileText(const Cell& c) const;
    // Inline for the usual write, a cell next to the last one of its row.
    Cell* slot(int column, int row) {
        Row& r = rows_[static_cast<size_t>(row)];
        const auto need = static_cast<uint32_t>(column) + 1;
        if (need > r.capacity) return grownSlot(column, row);
        if (need > r.length) {
            std::fill(r.cells + r.length, r.cells + need, Cell{});
            r.length = need;
        }
        return r.cells + column;
    }
    Cell* grownSlot(int column, int row);
    char* setArenaSpace(int column, int row, size_t length);

    std::vector<Row, LargeAllocator<Row>> rows_;  // a long log has millions
    int columns_ = 0;
    int topRow_ = -1;           // the row whose cells end at the pool's top
    std::vector<Cell> header_;  // row 0, apart: it grows beside row 1 while the header is read
    std::shared_ptr<Store> store_;
    CellPool pool_;
    TextArena arena_;
    TextBuffer buffer_;
};

}  // namespace ts
