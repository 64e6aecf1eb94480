#pragma once
// The in-memory log table: row 0 holds the column names, rows 1..N the track points,
// column 0 the point numbers. Written only by the reader during a load.
//
// Texts live in one adopted file buffer (cells refer to the file text in place) or in
// an arena owned by the table; a cell is six bytes, never a heap string. Memory follows
// what was written, not rows times columns: a hostile file cannot make it explode.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textbuffer.h"

namespace ts {

class LogTable {
  public:
    static constexpr int kMinColumns = 10;
    static constexpr int kDefaultWidth = 80;
    static constexpr int kGrownWidth = 50;
    static constexpr int kRowHeight = 18;

    enum class Match { First, Last };
    enum class Case { Sensitive, Insensitive };

    LogTable();
    LogTable(LogTable&&) noexcept = default;
    LogTable& operator=(LogTable&&) noexcept = default;
    LogTable(const LogTable&) = delete;
    LogTable& operator=(const LogTable&) = delete;

    // The empty table: header row only, 10 columns, no text of an earlier file.
    void reset();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return columns_; }
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void addRow() { setRowCount(rowCount() + 1); }

    // Cells outside the table read as empty; writes outside it are dropped.
    std::string_view cell(int column, int row) const;
    void setCell(int column, int row, std::string_view text);
    // `text` must lie inside the buffer given to adoptBuffer; it is referred to, not copied.
    void setCellInBuffer(int column, int row, std::string_view text);
    // Takes ownership of the text that setCellInBuffer cells point into.
    void adoptBuffer(TextBuffer buffer);
    char* buffer() { return buffer_.data(); }
    size_t bufferSize() const { return buffer_.size(); }

    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n) { fixedRows_ = n; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int pixels);

    // Column whose row-0 text equals name, searched in [from, to] (to < 0: last column).
    int findColumn(std::string_view name, int from = 0, int to = -1, Match match = Match::First,
                   Case cs = Case::Sensitive) const;

  private:
    // Six bytes a cell: a long log has millions of them.
#pragma pack(push, 2)
    struct Cell {
        uint32_t offset = 0;
        // Top bit: text in the arena, kLongText there: its length stored before it.
        // kLongText alone: a long text of the file image, whose place the arena holds.
        uint16_t length = 0;
    };
#pragma pack(pop)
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

    // Cells of every row, in chunks that never move; the row written last grows in place.
    class CellPool {
      public:
        Cell* allocate(size_t count);
        // Grows the row at the pool's top in place when its chunk has room.
        bool extend(const Row& row, size_t capacity);
        // Gives back what the row at the pool's top does not use.
        void trim(Row& row);
        void clear();

      private:
        std::vector<std::unique_ptr<Cell[]>> chunks_;
        size_t used_ = 0, size_ = 0;
    };

    // Texts the file image does not hold, in chunks that never move.
    class TextArena {
      public:
        uint32_t add(std::string_view text, bool withLength);
        const char* at(uint32_t offset) const;
        void clear();

      private:
        struct Chunk {
            uint32_t base;
            std::unique_ptr<char[]> data;
        };
        std::vector<Chunk> chunks_;
        uint32_t end_ = 0;  // address after the last text
        size_t room_ = 0;   // bytes left in the last chunk
        size_t chunkSize_ = 0;
    };

    Cell* slot(int column, int row);

    std::vector<Row> rows_;
    int columns_ = 0;
    int topRow_ = -1;  // the row whose cells end at the pool's top
    int fixedRows_ = 0;
    std::map<int, int> widths_;  // only widths that differ from their column's default
    std::vector<Cell> header_;   // row 0, apart: it grows beside row 1 while the header is read
    CellPool pool_;
    TextArena arena_;
    TextBuffer buffer_;
};

}  // namespace ts
